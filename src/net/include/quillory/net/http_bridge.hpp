#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "quillory/net/completion.hpp"
#include "quillory/net/url_allow_list.hpp"

namespace quillory::net {

// Lets the interface make HTTP requests through the host, limited to an allow-list. Requests
// and response bodies are named by ids; redirects are never followed, so a redirect answer
// reaches the caller as it is. Every failure is one message text.
//
// Lives on one thread and its GLib main context (the thread's default when constructed, e.g.
// GTK's main context): call it only from there. Destroying it aborts every open request; their
// completions are then dropped uncalled.
struct HttpBridgeOptions {
  // A response body that the page neither reads nor cancels for this long is dropped, so an
  // abandoned answer cannot hold one of the few connections to its host for good.
  std::chrono::milliseconds body_idle_limit{60000};
};

class HttpBridge {
 public:
  explicit HttpBridge(UrlAllowList allow_list, HttpBridgeOptions options = {});
  ~HttpBridge();
  HttpBridge(const HttpBridge&) = delete;
  HttpBridge& operator=(const HttpBridge&) = delete;

  // {"clientConfig": {method, url, headers: [[name, value]...], data: [bytes] | null,
  //   maxRedirections, connectTimeout (ms), proxy, danger, credentials}} -> request id.
  // The request starts at once; a URL outside the allow-list fails before any network use.
  // Only credentials "include" sends and keeps cookies, in memory and per origin; Set-Cookie
  // never reaches the page.
  void fetch(const nlohmann::json& args, Completion done);
  // {"rid": request id} -> {status, statusText, url, headers: [[name, value]...], rid: body id}
  void fetch_send(const nlohmann::json& args, Completion done);
  // {"rid": body id} -> [bytes..., flag]: flag 0 = the bytes are the next chunk, 1 = the end.
  void fetch_read_body(const nlohmann::json& args, Completion done);
  // {"rid": request id} -> null; aborts the request (a waiting fetch_send fails) and drops its
  // body if the head was already handed out.
  void fetch_cancel(const nlohmann::json& args, Completion done);
  // {"rid": body id} -> null; drops the rest of the body (a waiting read fails).
  void fetch_cancel_body(const nlohmann::json& args, Completion done);

  // Runs an operation by its name ("fetch", "fetch_send", ...); false for an unknown name,
  // in which case `done` is not called.
  bool call(std::string_view operation, const nlohmann::json& args, Completion done);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quillory::net
