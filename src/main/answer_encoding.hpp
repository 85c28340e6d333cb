#pragma once

#include <string>

#include "dispatcher.hpp"

namespace quillory::host {

// The JSON text of a command's answer as it goes to the page. Texts from outside (the network,
// files) may hold bytes that are not UTF-8: each invalid sequence becomes U+FFFD, so the page
// always receives valid UTF-8. Fails, never throws, when the value cannot be written at all.
Result<std::string> encode_answer(const Json& answer);

// A failure text made safe for the page in the same way.
std::string valid_utf8(const std::string& text);

}  // namespace quillory::host
