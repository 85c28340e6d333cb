#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app_description.hpp"

namespace quillory::host {

// The interface is served from the program's own origin through this scheme.
inline constexpr const char* kAppScheme = "quillory";
inline constexpr const char* kAppOrigin = "quillory://app";

// One path of the origin answered by the program rather than the embedded table.
struct SchemeRoute {
  std::string path;
  std::function<void(WebKitURISchemeRequest*)> answer;
};

// Registers the scheme as secure and CORS-enabled (without that the page is no secure context:
// no crypto.subtle, and workers and streaming WebAssembly compilation misbehave) and serves the
// embedded table, and `route` at its path. `description` must outlive the context.
void install_asset_scheme(WebKitWebContext* context, const AppDescription& description,
                          SchemeRoute route);

}  // namespace quillory::host
