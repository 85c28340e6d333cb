#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::net::detail {

// What the interface asks the HTTP bridge to send.
struct ClientConfig {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::vector<uint8_t>> body;  // none: an empty body
  std::optional<uint64_t> connect_timeout_ms;
  bool with_credentials = false;  // the page's credentials mode is "include"
};

// Reads {"clientConfig": {...}}. Redirects are never followed whatever maxRedirections says;
// a proxy or relaxed certificate checks are refused rather than silently ignored.
Result<ClientConfig> parse_client_config(const nlohmann::json& args);

}  // namespace quillory::net::detail
