/*
 * Builds the entry document's policy as directives joined by "; ", each a name, a space and its
 * sources; only connect-src varies, taking the provider origin after ipc: and 'self'.
 */
#include "csp.hpp"

namespace quillory::host {

std::string content_security_policy(std::string_view provider_origin) {
  std::string policy;
  const auto directive = [&policy](std::string_view name, std::string_view sources) {
    if (!policy.empty()) policy += "; ";
    policy.append(name).append(" ").append(sources);
  };
  directive("default-src", "'self'");
  directive("script-src", "'self' 'wasm-unsafe-eval'");
  directive("style-src", "'self' 'unsafe-inline'");
  directive("img-src", "'self' data: blob:");
  directive("font-src", "'self' data:");
  directive("connect-src", "ipc: 'self' " + std::string(provider_origin));
  directive("object-src", "'none'");
  directive("base-uri", "'self'");
  directive("frame-src", "'none'");
  return policy;
}

}  // namespace quillory::host
