/*
 * Turns the clientConfig object of a fetch call into a ClientConfig, checking each field in turn
 * and returning the first failure. Method and url are required text; headers, data,
 * connectTimeout, maxRedirections and credentials may be absent or null; proxy and danger are
 * accepted only when they leave the connection settings unchanged. The URL is kept as text here,
 * without parsing.
 */
#include "client_config.hpp"

#include <algorithm>
#include <string_view>

#include "arguments.hpp"

namespace quillory::net::detail {
namespace {

using nlohmann::json;
constexpr std::string_view kOperation = "fetch";

bool is_token_char(char c) {
  // The token characters of HTTP: letters, digits and these symbols, so a name such as
  // X-Request-Id passes and one with a space or colon fails.
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         kSymbols.find(c) != std::string_view::npos;
}

bool is_token(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// Header values may not smuggle in further header lines.
bool is_header_value(const std::string& text) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end the set before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

const json* optional_member(const json& config, const char* name) {
  const auto found = config.find(name);
  // A null member counts as absent, so "data": null and no data both mean no body.
  return found == config.end() || found->is_null() ? nullptr : &*found;
}

Result<std::vector<std::pair<std::string, std::string>>> parse_headers(const json& config) {
  std::vector<std::pair<std::string, std::string>> headers;
  const json* list = optional_member(config, "headers");
  if (list == nullptr) return headers;
  if (!list->is_array()) return bad_argument("headers", kOperation, "a list of [name, value]");
  for (const json& pair : *list) {
    // Each entry must be an array of exactly two texts; order and repeated names are kept as
    // given.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return bad_argument("headers", kOperation, "a list of [name, value]");
    }
    std::string name = pair[0].get<std::string>();
    std::string value = pair[1].get<std::string>();
    if (!is_token(name) || !is_header_value(value)) {
      return fail("Invalid header " + name + " in " + std::string(kOperation));
    }
    headers.emplace_back(std::move(name), std::move(value));
  }
  return headers;
}

Result<std::optional<std::vector<uint8_t>>> parse_body(const json& config) {
  const json* data = optional_member(config, "data");
  // No body differs from an empty one: absent or null gives nullopt, [] gives an empty vector.
  if (data == nullptr) return std::optional<std::vector<uint8_t>>();
  if (!data->is_array()) return bad_argument("data", kOperation, "a list of bytes or null");
  std::vector<uint8_t> bytes;
  bytes.reserve(data->size());
  for (const json& byte : *data) {
    const std::optional<uint64_t> value = as_unsigned(byte);
    // Each entry must be a whole number from 0 to 255; 256, -1 or 1.5 fails the whole body.
    if (!value || *value > 255) return bad_argument("data", kOperation, "a list of bytes or null");
    bytes.push_back(static_cast<uint8_t>(*value));
  }
  return std::optional<std::vector<uint8_t>>(std::move(bytes));
}

Status check_safety_options(const json& config) {
  // Any non-null proxy value is refused, even an empty one.
  if (optional_member(config, "proxy") != nullptr) {
    return fail("Proxy settings are not supported by the request bridge");
  }
  if (const json* danger = optional_member(config, "danger")) {
    // danger passes only as an object whose every value is false, e.g. {} or {"x": false}; true, a
    // text, or an object with one value that is not false fails.
    const bool relaxed =
        !danger->is_object() || std::any_of(danger->begin(), danger->end(),
                                            [](const json& flag) { return flag != json(false); });
    if (relaxed) return fail("Certificate checks cannot be relaxed");
  }
  return {};
}

}  // namespace

Result<ClientConfig> parse_client_config(const json& args) {
  Result<const json*> found = member(args, "clientConfig", kOperation);
  if (!found.ok()) return found.error();
  const json& config = **found;
  if (!config.is_object()) return bad_argument("clientConfig", kOperation, "an object");

  ClientConfig parsed;
  Result<std::string> method = text_argument(config, "method", kOperation);
  if (!method.ok()) return method.error();
  if (!is_token(*method)) return bad_argument("method", kOperation, "an HTTP method");
  parsed.method = std::move(*method);
  Result<std::string> url = text_argument(config, "url", kOperation);
  if (!url.ok()) return url.error();
  parsed.url = std::move(*url);

  Result<std::vector<std::pair<std::string, std::string>>> headers = parse_headers(config);
  if (!headers.ok()) return headers.error();
  parsed.headers = std::move(*headers);
  Result<std::optional<std::vector<uint8_t>>> body = parse_body(config);
  if (!body.ok()) return body.error();
  parsed.body = std::move(*body);

  if (const json* timeout = optional_member(config, "connectTimeout")) {
    // 0 passes as a timeout; only negative, fractional or non-number values fail.
    parsed.connect_timeout_ms = as_unsigned(*timeout);
    if (!parsed.connect_timeout_ms)
      return bad_argument("connectTimeout", kOperation, "milliseconds");
  }
  if (const json* redirections = optional_member(config, "maxRedirections")) {
    // Only the form is checked; the parsed config takes no count from it.
    if (!as_unsigned(*redirections)) {
      return bad_argument("maxRedirections", kOperation, "a number");
    }
  }
  if (const json* credentials = optional_member(config, "credentials")) {
    if (!credentials->is_string()) return bad_argument("credentials", kOperation, "a text");
    // Any text other than "include" leaves credentials off, e.g. "same-origin" gives false.
    parsed.with_credentials = *credentials == "include";
  }
  // Safety options are checked after every other field, so a malformed field is reported before a
  // refused proxy.
  QUILLORY_TRY(check_safety_options(config));
  return parsed;
}

}  // namespace quillory::net::detail
