#pragma once

#include <string>
#include <string_view>

namespace quillory::host {

// The content security policy of the entry document. The command channel is a path of the
// program's own origin, so connect-src needs only 'self' besides the provider (ipc: stays
// listed for shells that route commands over it).
std::string content_security_policy(std::string_view provider_origin);

}  // namespace quillory::host
