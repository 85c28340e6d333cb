/*
 * Carries out HTTP requests for the page in steps. fetch checks the URL against the allow list,
 * starts an asynchronous send and answers a request id; fetch_send later hands out the response
 * head, which names a body id; fetch_read_body pulls that body one chunk at a time; the two cancel
 * calls abort a request or a body. All state lives in Impl's requests and bodies maps. Every
 * answer is posted to the bridge's main context, and asynchronous callbacks hold weak Tickets, so
 * work finishing after the bridge is gone only releases its streams.
 */
#include "quillory/net/http_bridge.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "arguments.hpp"
#include "client_config.hpp"
#include "cookie_store.hpp"
#include "glib_support.hpp"
#include "http_uri.hpp"
#include "quillory/release_settings.hpp"
#include "quillory/version.hpp"

namespace quillory::net {
namespace {

using detail::ObjectPtr;
using nlohmann::json;

// Most bytes asked of the body stream per fetch_read_body, so one chunk answer holds at most this
// many bytes plus its trailing marker.
constexpr gsize kChunkSize = 64 * 1024;
constexpr const char* kCancelled = "Request cancelled";

// Answers that never carry a body; their stream is released at once, since the page has
// nothing to read and would otherwise keep the connection from going back to the pool.
bool has_no_body(guint status, const char* method) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304 ||
         g_strcmp0(method, "HEAD") == 0;
}

// One fetch from start until fetch_send takes its head; it is also erased on cancel, or by the
// body's idle timer when the head is never collected.
struct Request {
  ObjectPtr<SoupMessage> message;
  ObjectPtr<GCancellable> cancellable;
  std::optional<Result<json>> head;  // the response head or failure, once it arrived
  Completion waiting;                // a fetch_send waiting for the head
  std::optional<uint64_t> body_id;   // the body of a head not yet handed out
  // Owned reference to the connect timeout source; null when none is running, or once it fired or
  // was stopped.
  GSource* connect_timer = nullptr;
  // Set when the connect timer fired, so the cancellation error it causes is reported as a timeout
  // rather than as a cancel.
  bool timed_out = false;
  bool with_credentials = false;
};

// A response body from the arrival of its head until it ends, fails, is cancelled or is left
// unread for too long.
struct Body {
  ObjectPtr<GInputStream> stream;               // none: the body is empty and already released
  ObjectPtr<GCancellable> request_cancellable;  // the send's; aborts the exchange itself
  ObjectPtr<GCancellable> read_cancellable;
  Completion waiting;             // a fetch_read_body waiting for its chunk
  uint64_t request_id = 0;        // fetch_cancel names the body by its request
  GSource* idle_timer = nullptr;  // drops a body the page stopped reading
};

// Ends the asynchronous close, ignoring any error, and drops the stream reference that discard
// handed over.
void on_closed(GObject* source, GAsyncResult* result, gpointer /*data*/) {
  g_input_stream_close_finish(G_INPUT_STREAM(source), result, nullptr);
  g_object_unref(source);
}

// Gives up a response stream without blocking: closing one synchronously would wait for the
// rest of the body.
void discard(ObjectPtr<GInputStream> stream, GCancellable* request_cancellable) {
  // When the send's cancellable is given, the exchange itself is aborted as well, not only this
  // stream.
  if (request_cancellable != nullptr) g_cancellable_cancel(request_cancellable);
  // on_closed drops the reference taken over from `stream`.
  g_input_stream_close_async(stream.release(), G_PRIORITY_DEFAULT, nullptr, on_closed, nullptr);
}

// Cookies stay in the host: the page never sees what a server sets.
bool is_cookie_setting(const char* name) {
  return g_ascii_strcasecmp(name, "Set-Cookie") == 0 ||
         g_ascii_strcasecmp(name, "Set-Cookie2") == 0;
}

// Every text of a response head comes from the network and may hold any bytes; the page only
// ever receives valid UTF-8.
json header_list(SoupMessageHeaders* headers) {
  // Builds [[name, value], ...] in the order the headers are iterated; a repeated header stays as
  // separate pairs.
  json list = json::array();
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    if (is_cookie_setting(name)) continue;
    list.push_back(json::array({detail::valid_utf8(name), detail::valid_utf8(value)}));
  }
  return list;
}

// Example shape: {"status": 200, "statusText": "OK", "url": ..., "headers": [...], "rid": 9},
// where "rid" is the body id that fetch_read_body then takes.
json response_head(SoupMessage* message, uint64_t body_id) {
  char* url = g_uri_to_string(soup_message_get_uri(message));
  json head = {
      {"status", static_cast<unsigned>(soup_message_get_status(message))},
      {"statusText", detail::valid_utf8(soup_message_get_reason_phrase(message))},
      {"url", detail::valid_utf8(url)},
      {"headers", header_list(soup_message_get_response_headers(message))},
      {"rid", body_id},
  };
  g_free(url);
  return head;
}

// A chunk is each byte as a number followed by 0, meaning more may follow; the end of a body is
// answered as [1] instead. Example: the bytes 'h' and 'i' give [104, 105, 0], hence the size + 1
// reserve.
json chunk_answer(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
  json answer = json::array();
  answer.get_ref<json::array_t&>().reserve(size + 1);
  for (gsize i = 0; i < size; ++i) answer.push_back(data[i]);
  answer.push_back(0);
  return answer;
}

ObjectPtr<SoupMessage> build_message(const detail::ClientConfig& config, GUri* uri) {
  ObjectPtr<SoupMessage> message(soup_message_new_from_uri(config.method.c_str(), uri));
  // With redirects off, a 3xx reaches the page as its own head, and no request goes to a URL that
  // the allow list never checked.
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : config.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (config.body) {
    GBytes* bytes = g_bytes_new(config.body->data(), config.body->size());
    soup_message_set_request_body_from_bytes(message.get(), nullptr, bytes);
    g_bytes_unref(bytes);
  }
  return message;
}

}  // namespace

// Tickets refer to this through weak_from_this, so a callback that runs after the bridge dropped
// it finds nothing to lock.
struct HttpBridge::Impl : std::enable_shared_from_this<HttpBridge::Impl> {
  Impl(UrlAllowList list, HttpBridgeOptions options);
  ~Impl();

  // Never calls done directly: the result is posted and runs later from an idle callback on
  // context.
  void answer(Completion done, Result<json> result) const {
    detail::post(context, std::move(done), std::move(result));
  }
  // The entry named by the "rid" argument.
  template <class Entry>
  Result<typename std::map<uint64_t, Entry>::iterator> find(std::map<uint64_t, Entry>& entries,
                                                            const json& args,
                                                            std::string_view operation,
                                                            const char* kind) {
    // Fails with id_argument's error when "rid" is missing or bad, and with e.g. "Unknown body id
    // 5" when no entry has that id.
    Result<uint64_t> id = detail::id_argument(args, "rid", operation);
    if (!id.ok()) return id.error();
    const auto found = entries.find(*id);
    if (found == entries.end())
      return fail("Unknown " + std::string(kind) + " id " + std::to_string(*id));
    return found;
  }
  Result<uint64_t> start(const detail::ClientConfig& config);
  void watch_connect(uint64_t id, Request& request, uint64_t timeout_ms);
  void stop_timer(Request& request);
  void on_head(uint64_t id, ObjectPtr<GInputStream> stream, GError* error);
  void on_chunk(uint64_t id, GInputStream* stream, GBytes* bytes, GError* error);
  void cancel_request(uint64_t id);
  void drop_body(uint64_t id);
  void add_body(uint64_t id, uint64_t request_id, Request& request, ObjectPtr<GInputStream> stream);
  void watch_idle(uint64_t id, Body& body);
  static void stop_idle(Body& body);

  UrlAllowList allow_list;
  HttpBridgeOptions options;
  // The thread-default context at construction, referenced; every answer and timer is attached to
  // it, and the destructor releases it.
  GMainContext* context;
  ObjectPtr<SoupSession> session;
  detail::CookieStore cookies;
  // One counter for both maps, so a body id never equals a request id.
  uint64_t next_id = 1;
  std::map<uint64_t, Request> requests;
  std::map<uint64_t, Body> bodies;
};

namespace {

// Names one request or body for a callback that may outlive the bridge.
struct Ticket {
  std::weak_ptr<HttpBridge::Impl> impl;
  uint64_t id;
};

// Two deleters for the two callback shapes: signal handlers get the closure as well, sources only
// the data.
void free_ticket(gpointer data, GClosure* /*closure*/) { delete static_cast<Ticket*>(data); }
void free_ticket_notify(gpointer data) { delete static_cast<Ticket*>(data); }

// Takes back the ticket made in start. The stream, if any, is owned here and either passed on or
// discarded when the bridge is gone.
void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* error = nullptr;
  ObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, &error));
  if (auto impl = ticket->impl.lock()) {
    impl->on_head(ticket->id, std::move(stream), error);
    return;
  }
  if (error != nullptr) g_error_free(error);
  if (stream) discard(std::move(stream), nullptr);
}

// The source stream is not owned here, so it is discarded through an extra reference. The chunk
// bytes are released here in both cases, after on_chunk has copied them into its answer.
void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (auto impl = ticket->impl.lock()) {
    impl->on_chunk(ticket->id, G_INPUT_STREAM(source), bytes, error);
  } else {
    if (error != nullptr) g_error_free(error);
    discard(detail::retain(G_INPUT_STREAM(source)), nullptr);
  }
  if (bytes != nullptr) g_bytes_unref(bytes);
}

// Runs when the page left a body unread for body_idle_limit. The timer is cleared before
// drop_body, so drop_body's stop_idle finds no timer and leaves this dispatching source alone;
// erasing the request keeps fetch_send from handing out a head whose body is gone.
gboolean on_body_idle(gpointer data) {
  const auto* ticket = static_cast<const Ticket*>(data);
  if (auto impl = ticket->impl.lock()) {
    const auto found = impl->bodies.find(ticket->id);
    if (found != impl->bodies.end()) {
      Body& body = found->second;
      g_source_unref(body.idle_timer);
      body.idle_timer = nullptr;
      impl->requests.erase(body.request_id);  // a head that was never collected
      impl->drop_body(ticket->id);
    }
  }
  return G_SOURCE_REMOVE;
}

// Drops and clears its own timer first, so stop_timer in on_head does nothing. The cancel then
// makes the send fail, which on_head reports as "Connection timed out".
gboolean on_connect_timeout(gpointer data) {
  const auto* ticket = static_cast<const Ticket*>(data);
  if (auto impl = ticket->impl.lock()) {
    const auto found = impl->requests.find(ticket->id);
    if (found != impl->requests.end()) {
      Request& request = found->second;
      g_source_unref(request.connect_timer);
      request.connect_timer = nullptr;
      request.timed_out = true;
      g_cancellable_cancel(request.cancellable.get());
    }
  }
  return G_SOURCE_REMOVE;
}

// Stops the connect timer once the connection is up; later events find it already null.
void stop_timer_of(const Ticket* ticket) {
  if (auto impl = ticket->impl.lock()) {
    const auto found = impl->requests.find(ticket->id);
    if (found != impl->requests.end()) impl->stop_timer(found->second);
  }
}

// The connection is up once the socket client completes or, on a reused connection, once the
// request head has gone out.
void on_network_event(SoupMessage* /*message*/, GSocketClientEvent event, GIOStream* /*stream*/,
                      gpointer data) {
  if (event == G_SOCKET_CLIENT_COMPLETE) stop_timer_of(static_cast<const Ticket*>(data));
}

void on_wrote_headers(SoupMessage* /*message*/, gpointer data) {
  stop_timer_of(static_cast<const Ticket*>(data));
}

}  // namespace

// The user agent is the product name and the version joined by a slash. The context reference
// taken here is released in ~Impl.
HttpBridge::Impl::Impl(UrlAllowList list, HttpBridgeOptions bridge_options)
    : allow_list(std::move(list)),
      options(bridge_options),
      context(g_main_context_ref_thread_default()),
      session(soup_session_new_with_options(
          "user-agent", (std::string(release::kProductName) + "/" + version()).c_str(), nullptr)) {}

// Requests are only cancelled: their on_sent can no longer lock the ticket and so discards any
// stream. Bodies with a read under way have both the read and the exchange cancelled, and on_read
// then discards the stream; other bodies are discarded here.
HttpBridge::Impl::~Impl() {
  for (auto& [id, request] : requests) {
    stop_timer(request);
    g_cancellable_cancel(request.cancellable.get());
  }
  for (auto& [id, body] : bodies) {
    stop_idle(body);
    // A stream with a read under way is discarded by that read's callback.
    g_cancellable_cancel(body.read_cancellable.get());
    if (body.waiting) {
      g_cancellable_cancel(body.request_cancellable.get());
    } else if (body.stream) {
      discard(std::move(body.stream), body.request_cancellable.get());
    }
  }
  g_main_context_unref(context);
}

// The URI that was checked is the one that is sent. The entry exists before the send starts, so
// callbacks can find it by id. Example: with next_id at 7, this request gets 7, and its body later
// gets the next free id.
Result<uint64_t> HttpBridge::Impl::start(const detail::ClientConfig& config) {
  Result<detail::UriPtr> uri = detail::parse_http_uri(config.url);
  if (!uri.ok() || !allow_list.allows(detail::parts_of(uri->get()))) {
    return fail("URL not allowed for requests: " + config.url);
  }
  const uint64_t id = next_id++;
  Request& request = requests[id];
  request.message = build_message(config, uri->get());
  request.with_credentials = config.with_credentials;
  // Only requests made with credentials carry cookies, and only from the jar of this exact origin.
  if (config.with_credentials) cookies.attach(request.message.get());
  request.cancellable.reset(g_cancellable_new());
  // Without connect_timeout_ms, no connect timer is set.
  if (config.connect_timeout_ms) watch_connect(id, request, *config.connect_timeout_ms);
  soup_session_send_async(session.get(), request.message.get(), G_PRIORITY_DEFAULT,
                          request.cancellable.get(), on_sent, new Ticket{weak_from_this(), id});
  return id;
}

void HttpBridge::Impl::watch_connect(uint64_t id, Request& request, uint64_t timeout_ms) {
  // Cut to the guint range: e.g. 5000 stays 5000, and anything above G_MAXUINT milliseconds
  // becomes G_MAXUINT.
  const auto interval = static_cast<guint>(std::min<uint64_t>(timeout_ms, G_MAXUINT));
  request.connect_timer = g_timeout_source_new(interval);
  g_source_set_callback(request.connect_timer, on_connect_timeout, new Ticket{weak_from_this(), id},
                        free_ticket_notify);
  g_source_attach(request.connect_timer, context);
  // The timer covers connecting only, and either signal stops it. Each handler owns its own
  // ticket, which is freed with the handler.
  g_signal_connect_data(request.message.get(), "network-event", G_CALLBACK(on_network_event),
                        new Ticket{weak_from_this(), id}, free_ticket, GConnectFlags{});
  g_signal_connect_data(request.message.get(), "wrote-headers", G_CALLBACK(on_wrote_headers),
                        new Ticket{weak_from_this(), id}, free_ticket, GConnectFlags{});
}

// Does nothing when no timer runs, so it may be called again after the timer fired or was stopped.
void HttpBridge::Impl::stop_timer(Request& request) {
  if (request.connect_timer == nullptr) return;
  g_source_destroy(request.connect_timer);
  g_source_unref(request.connect_timer);
  request.connect_timer = nullptr;
}

// Records the head or the failure for fetch_send; when fetch_send is already waiting, answers it
// and erases the request at once.
void HttpBridge::Impl::on_head(uint64_t id, ObjectPtr<GInputStream> stream, GError* error) {
  const auto found = requests.find(id);
  if (found == requests.end()) {  // cancelled meanwhile
    if (error != nullptr) g_error_free(error);
    if (stream) discard(std::move(stream), nullptr);
    return;
  }
  Request& request = found->second;
  stop_timer(request);
  if (error != nullptr) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    std::string message = detail::take_message(error);
    if (request.timed_out) message = "Connection timed out";
    // A cancel that did not come from the timeout becomes "Request cancelled"; any other error
    // keeps its own text.
    request.head = cancelled && !request.timed_out ? fail(kCancelled) : fail(message);
  } else {
    // Cookies are stored before the head is built, and the head never shows Set-Cookie.
    if (request.with_credentials) cookies.keep(request.message.get());
    // The body gets its id and its idle timer now, before the page learns the id, so a head that
    // is never collected is dropped after the idle limit.
    const uint64_t body_id = next_id++;
    add_body(body_id, id, request, std::move(stream));
    request.body_id = body_id;
    request.head = response_head(request.message.get(), body_id);
  }
  if (request.waiting) {
    answer(std::move(request.waiting), std::move(*request.head));
    requests.erase(found);
  }
}

// The body shares the request's cancellable so that dropping it can abort the exchange. Its reads
// use a cancellable of their own, which stops only the pending read.
void HttpBridge::Impl::add_body(uint64_t id, uint64_t request_id, Request& request,
                                ObjectPtr<GInputStream> stream) {
  Body& body = bodies[id];
  body.request_cancellable = detail::retain(request.cancellable.get());
  body.read_cancellable.reset(g_cancellable_new());
  body.request_id = request_id;
  SoupMessage* message = request.message.get();
  if (has_no_body(soup_message_get_status(message), soup_message_get_method(message))) {
    discard(std::move(stream), nullptr);  // nothing to read: the connection is free again
  } else {
    body.stream = std::move(stream);
  }
  watch_idle(id, body);
}

// Restarts the idle timer. The limit is clamped to 1..G_MAXUINT ms, so a limit of 0 or below gives
// 1 ms and never turns the timer off.
void HttpBridge::Impl::watch_idle(uint64_t id, Body& body) {
  stop_idle(body);
  const auto limit = static_cast<guint>(
      std::clamp<int64_t>(options.body_idle_limit.count(), 1, static_cast<int64_t>(G_MAXUINT)));
  body.idle_timer = g_timeout_source_new(limit);
  g_source_set_callback(body.idle_timer, on_body_idle, new Ticket{weak_from_this(), id},
                        free_ticket_notify);
  g_source_attach(body.idle_timer, context);
}

void HttpBridge::Impl::stop_idle(Body& body) {
  if (body.idle_timer == nullptr) return;
  g_source_destroy(body.idle_timer);
  g_source_unref(body.idle_timer);
  body.idle_timer = nullptr;
}

// An error or an empty read (end of stream) answers the waiting read and drops the body; data
// answers it and restarts the idle timer for the next read.
void HttpBridge::Impl::on_chunk(uint64_t id, GInputStream* stream, GBytes* bytes, GError* error) {
  const auto found = bodies.find(id);
  if (found == bodies.end()) {  // dropped while the read was under way
    if (error != nullptr) g_error_free(error);
    discard(detail::retain(stream), nullptr);
    return;
  }
  Body& body = found->second;
  // Cleared before drop_body, so that drop_body does not answer the same read a second time as
  // cancelled.
  Completion waiting = std::move(body.waiting);
  body.waiting = nullptr;
  if (error != nullptr) {
    answer(std::move(waiting), fail(detail::take_message(error)));
    drop_body(id);
  } else if (g_bytes_get_size(bytes) == 0) {
    // End of body.
    answer(std::move(waiting), json::array({1}));
    drop_body(id);
  } else {
    answer(std::move(waiting), chunk_answer(bytes));
    watch_idle(id, body);
  }
}

void HttpBridge::Impl::cancel_request(uint64_t id) {
  const auto found = requests.find(id);
  if (found == requests.end()) {
    // The head was already handed out: aborting the request drops its body.
    const auto body = std::find_if(bodies.begin(), bodies.end(), [id](const auto& entry) {
      return entry.second.request_id == id;
    });
    if (body != bodies.end()) drop_body(body->first);
    return;
  }
  Request& request = found->second;
  stop_timer(request);
  g_cancellable_cancel(request.cancellable.get());
  if (request.waiting) answer(std::move(request.waiting), fail(kCancelled));
  // A head that arrived but was not collected already has a body, which goes too.
  if (request.body_id) drop_body(*request.body_id);
  requests.erase(found);
}

// An unknown id does nothing, so dropping a body twice, or dropping one that already ended, has no
// effect.
void HttpBridge::Impl::drop_body(uint64_t id) {
  const auto found = bodies.find(id);
  if (found == bodies.end()) return;
  Body& body = found->second;
  stop_idle(body);
  if (body.waiting) {
    // The read ends with a cancellation; its callback then finds no body and discards.
    g_cancellable_cancel(body.read_cancellable.get());
    // Answered at once as cancelled, rather than waiting for the read's own callback.
    answer(std::move(body.waiting), fail(kCancelled));
  } else if (body.stream) {
    discard(std::move(body.stream), body.request_cancellable.get());
  }
  bodies.erase(found);
}

HttpBridge::HttpBridge(UrlAllowList allow_list, HttpBridgeOptions options)
    : impl_(std::make_shared<Impl>(std::move(allow_list), options)) {}

HttpBridge::~HttpBridge() = default;

// Answers with the new request id only; the send has begun, and its head comes through fetch_send.
void HttpBridge::fetch(const json& args, Completion done) {
  Result<detail::ClientConfig> config = detail::parse_client_config(args);
  if (!config.ok()) return impl_->answer(std::move(done), config.error());
  Result<uint64_t> id = impl_->start(*config);
  if (!id.ok()) return impl_->answer(std::move(done), id.error());
  impl_->answer(std::move(done), json(*id));
}

// Answers with the head at once if it arrived, or else parks done until on_head. Either way the
// entry is then erased, so a second fetch_send with this id fails as unknown.
void HttpBridge::fetch_send(const json& args, Completion done) {
  auto found = impl_->find(impl_->requests, args, "fetch_send", "request");
  if (!found.ok()) return impl_->answer(std::move(done), found.error());
  Request& request = (*found)->second;
  if (request.waiting) return impl_->answer(std::move(done), fail("The request is already sent"));
  if (!request.head) {
    request.waiting = std::move(done);
    return;
  }
  impl_->answer(std::move(done), std::move(*request.head));
  impl_->requests.erase(*found);
}

// One read at a time per body. The idle timer is stopped while a read is under way and restarted
// by on_chunk.
void HttpBridge::fetch_read_body(const json& args, Completion done) {
  auto found = impl_->find(impl_->bodies, args, "fetch_read_body", "body");
  if (!found.ok()) return impl_->answer(std::move(done), found.error());
  Body& body = (*found)->second;
  if (body.waiting) return impl_->answer(std::move(done), fail("The body is already being read"));
  if (!body.stream) {  // an answer without a body
    // A head-only answer, e.g. 204 or a HEAD request, ends at once with [1].
    impl_->answer(std::move(done), json::array({1}));
    impl_->drop_body((*found)->first);
    return;
  }
  Impl::stop_idle(body);
  body.waiting = std::move(done);
  // The ticket keeps only a weak reference to impl_, so a read finishing after the bridge is gone
  // only discards the stream.
  g_input_stream_read_bytes_async(body.stream.get(), kChunkSize, G_PRIORITY_DEFAULT,
                                  body.read_cancellable.get(), on_read,
                                  new Ticket{impl_, (*found)->first});
}

// Answers null even when the id is unknown.
void HttpBridge::fetch_cancel(const json& args, Completion done) {
  Result<uint64_t> id = detail::id_argument(args, "rid", "fetch_cancel");
  if (!id.ok()) return impl_->answer(std::move(done), id.error());
  impl_->cancel_request(*id);
  impl_->answer(std::move(done), json(nullptr));
}

void HttpBridge::fetch_cancel_body(const json& args, Completion done) {
  Result<uint64_t> id = detail::id_argument(args, "rid", "fetch_cancel_body");
  if (!id.ok()) return impl_->answer(std::move(done), id.error());
  impl_->drop_body(*id);
  impl_->answer(std::move(done), json(nullptr));
}

// Returns false without calling done for any name other than the five fetch operations.
bool HttpBridge::call(std::string_view operation, const json& args, Completion done) {
  using Operation = void (HttpBridge::*)(const json&, Completion);
  static const std::map<std::string_view, Operation> kOperations = {
      {"fetch", &HttpBridge::fetch},
      {"fetch_send", &HttpBridge::fetch_send},
      {"fetch_read_body", &HttpBridge::fetch_read_body},
      {"fetch_cancel", &HttpBridge::fetch_cancel},
      {"fetch_cancel_body", &HttpBridge::fetch_cancel_body},
  };
  const auto found = kOperations.find(operation);
  if (found == kOperations.end()) return false;
  (this->*(found->second))(args, std::move(done));
  return true;
}

}  // namespace quillory::net
