#include "command_channel.hpp"

#include <libsoup/soup.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "answer_encoding.hpp"
#include "asset_scheme.hpp"
#include "command_permissions.hpp"
#include "command_wipe.hpp"

namespace quillory::host {

namespace {

constexpr guint kAnswered = 200;
constexpr guint kFailed = 400;

// The response stream's own copy of an answer, zeroed when WebKit lets go of it.
GBytes* wiped_copy(const std::string& body) {
  auto* copy = new SecretString(body);
  return g_bytes_new_with_free_func(
      copy->str().data(), copy->str().size(),
      [](gpointer text) { delete static_cast<SecretString*>(text); }, copy);
}

// Keeps the request alive until the command answers.
class PendingReply {
 public:
  explicit PendingReply(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~PendingReply() { g_object_unref(request_); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Whatever a command produced, the page gets an answer in valid UTF-8: texts that came from
  // outside (the network, the file system) are repaired, and a value that still cannot be
  // encoded is answered as a failure rather than ending the process inside a GLib callback.
  void answer(Result<Json>& result) const {
    if (!result.ok()) return fail_with(result.message());
    const JsonWipe wipe(*result);
    Result<std::string> text = encode_answer(*result);
    if (!text.ok()) return fail_with(text.message());
    finish(kAnswered, "application/json", *text);
    secure_zero(text->data(), text->capacity());
  }

  void fail_with(const std::string& message) const {
    finish(kFailed, "text/plain; charset=utf-8", valid_utf8(message));
  }

  // A refusal may be read by whoever asked, so that a page that is not the wallet's learns why
  // its call did nothing; it carries only the one fixed text.
  void refuse() const { finish(kFailed, "text/plain; charset=utf-8", kCallerRefused, true); }

 private:
  void finish(guint status, const char* type, const std::string& body,
              bool readable_anywhere = false) const {
    GBytes* bytes = wiped_copy(body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (readable_anywhere) soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request_, response);
    g_object_unref(response);
  }

  WebKitURISchemeRequest* request_;
};

std::string_view header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// A command is a script's POST made on the program's own origin while the program's own page
// is in the main frame. WebKit names no Origin on such a request, and always names the one a
// request from any other origin comes from; a Referer, when sent, must be one of the program's
// pages too. The navigation policy keeps every frame of the view on the program's own pages,
// so a request from anywhere else can only come from a page that should not be there at all.
bool from_app_page(WebKitURISchemeRequest* request, const std::string& page) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view origin = header(request, "Origin");
  const std::string_view referer = header(request, "Referer");
  return method != nullptr && std::string_view(method) == "POST" && is_app_page(page) &&
         (origin.empty() || origin == kAppOrigin) && (referer.empty() || is_app_page(referer));
}

// Only a script's fetch can send this type: a form (which would be a navigation) cannot.
bool is_json(WebKitURISchemeRequest* request) {
  const std::string_view type = header(request, "Content-Type");
  return type.substr(0, type.find(';')) == "application/json";
}

// The request body, or nothing when it is missing, unreadable or larger than kMaxCommandBytes.
std::optional<SecretString> body_of(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return std::nullopt;
  std::array<char, 16384> chunk{};
  std::optional<SecretString> body = read_wiped(stream, kMaxCommandBytes, chunk);
  g_object_unref(stream);
  return body;
}

Json parsed(const std::optional<SecretString>& body) {
  return body ? Json::parse(body->str(), nullptr, /*allow_exceptions=*/false) : Json();
}

}  // namespace

void CommandChannel::answer(WebKitURISchemeRequest* request) const {
  auto pending = std::make_shared<PendingReply>(request);
  const std::string page = page_uri_();
  if (!from_app_page(request, page)) return pending->refuse();
  Json message = parsed(is_json(request) ? body_of(request) : std::nullopt);
  const JsonWipe wipe(message);
  if (!message.is_object() || !message.contains("command") || !message.at("command").is_string())
    return pending->fail_with("malformed command message");
  const std::string command = message.at("command").get<std::string>();
  if (dispatcher_.knows(command) && !may_call(command, page)) return pending->refuse();
  static const Json no_args = Json::object();
  const Json& args = message.contains("args") ? message.at("args") : no_args;
  dispatcher_.dispatch(command, args, [pending](Result<Json> result) { pending->answer(result); });
}

}  // namespace quillory::host
