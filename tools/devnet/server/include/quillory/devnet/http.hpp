#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// Requests and answers as the devnet's handlers see them: plain values, independent of the
// HTTP server that carries them, so every handler runs the same in tests and in the program.
namespace quillory::devnet {

struct HttpRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  unsigned status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  unsigned delay_ms = 0;  // held back this long before it is sent
};

HttpResponse json_response(const nlohmann::json& body, unsigned status = 200);
// {"error": message}
HttpResponse json_error(unsigned status, const std::string& message);
HttpResponse html_response(const std::string& html, unsigned status = 200);

std::string html_escape(const std::string& text);
std::string hex_of(const std::string& bytes);

}  // namespace quillory::devnet
