/*
 * Helpers that build HttpResponse values for handlers. They make JSON bodies (an error is an
 * object with one "error" field), UTF-8 HTML pages, and two text encoders for putting values into
 * pages.
 */
#include "quillory/devnet/http.hpp"

namespace quillory::devnet {

HttpResponse json_response(const nlohmann::json& body, unsigned status) {
  HttpResponse r;
  r.status = status;
  r.body = body.dump();
  return r;
}

HttpResponse json_error(unsigned status, const std::string& message) {
  return json_response({{"error", message}}, status);
}

HttpResponse html_response(const std::string& html, unsigned status) {
  HttpResponse r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = html;
  return r;
}

// Replaces the five characters that are special in HTML text and quoted attributes; every other
// byte, including UTF-8 sequences, is copied unchanged.
std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Writes two lowercase digits per byte, high nibble first, so byte 0xa7 gives "a7". Reading each
// byte as unsigned char keeps bytes above 0x7f from giving a negative index.
std::string hex_of(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace quillory::devnet
