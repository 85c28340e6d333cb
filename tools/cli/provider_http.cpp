/*
 * Sends POST requests to the provider through one libsoup session per ProviderHttp, so the cookie
 * jar added at construction carries cookies from one request to the next. post adds the base URL
 * and JSON headers; post_to builds the message, applies the headers and bearer, sends it
 * synchronously, and returns the status, body and content type whatever the status is, leaving
 * callers to judge it.
 */
#include "provider_http.hpp"

#include <libsoup/soup.h>

namespace quillory::cli {

struct ProviderHttp::Session {
  SoupSession* soup = nullptr;
  ~Session() {
    if (soup) g_object_unref(soup);
  }
};

namespace {
constexpr unsigned kTimeoutSeconds = 30;

std::string without_trailing_slash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}
}  // namespace

ProviderHttp::ProviderHttp(std::string base_url)
    : base_url_(without_trailing_slash(std::move(base_url))),
      session_(std::make_unique<Session>()) {
  session_->soup = soup_session_new();
  soup_session_set_timeout(session_->soup, kTimeoutSeconds);
  soup_session_add_feature_by_type(session_->soup, SOUP_TYPE_COOKIE_JAR);
}

ProviderHttp::~ProviderHttp() = default;

Result<HttpAnswer> ProviderHttp::post(const std::string& path, const std::string& json_body,
                                      const std::optional<std::string>& bearer) {
  return post_to(base_url_ + path, json_body,
                 {{"Content-Type", "application/json"}, {"Accept", "application/json"}}, bearer);
}

Result<HttpAnswer> ProviderHttp::post_to(const std::string& url, const std::string& body,
                                         const Headers& headers,
                                         const std::optional<std::string>& bearer) {
  SoupMessage* message = soup_message_new("POST", url.c_str());
  if (!message) return fail("Invalid provider URL: " + url);
  // Redirect answers are returned as they are instead of being followed.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  std::string content_type = "application/octet-stream";
  SoupMessageHeaders* request_headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : headers) {
    // Content-Type is not set as a header but passed with the body below; without one the body
    // goes as application/octet-stream.
    if (name == "Content-Type") {
      content_type = value;
    } else {
      soup_message_headers_replace(request_headers, name.c_str(), value.c_str());
    }
  }
  GBytes* request_body = g_bytes_new(body.data(), body.size());
  soup_message_set_request_body_from_bytes(message, content_type.c_str(), request_body);
  g_bytes_unref(request_body);
  // This is set after the caller's headers, so the bearer replaces any Authorization header among
  // them.
  if (bearer) {
    soup_message_headers_replace(request_headers, "Authorization", ("Bearer " + *bearer).c_str());
  }

  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session_->soup, message, nullptr, &error);
  // A null answer means no HTTP answer arrived (a connection, timeout or URL failure); the message
  // is released on this path too.
  if (!answer) {
    std::string reason = error ? error->message : "no answer";
    if (error) g_error_free(error);
    g_object_unref(message);
    return fail("Network connection failed: " + reason);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
  const char* type =
      soup_message_headers_get_content_type(soup_message_get_response_headers(message), nullptr);
  HttpAnswer out{static_cast<unsigned>(soup_message_get_status(message)),
                 std::string(data ? data : "", size), type ? type : ""};
  g_bytes_unref(answer);
  g_object_unref(message);
  return out;
}

}  // namespace quillory::cli
