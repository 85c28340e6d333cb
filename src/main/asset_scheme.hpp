#pragma once

#include <webkit2/webkit2.h>

#include "app_description.hpp"

namespace quillory::host {

// The interface is served from the program's own origin through this scheme.
inline constexpr const char* kAppScheme = "quillory";
inline constexpr const char* kAppOrigin = "quillory://app";

// Registers the scheme as secure and CORS-enabled (without that the page is no secure context:
// no crypto.subtle, and workers and streaming WebAssembly compilation misbehave) and serves the
// embedded table. `description` must outlive the context.
void install_asset_scheme(WebKitWebContext* context, const AppDescription& description);

}  // namespace quillory::host
