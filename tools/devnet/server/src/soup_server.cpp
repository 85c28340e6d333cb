/*
 * Connects a libsoup server to Service. Each request's method, path, headers and body are copied
 * into an HttpRequest, and Service::handle produces the response. That response is sent at once,
 * or, when delay_ms is set, the message is paused and finished from a GLib timeout. Delayed sends
 * need the GLib main loop running and hold a reference on the message until they fire.
 */
#include "quillory/devnet/soup_server.hpp"

#include <cctype>
#include <memory>

namespace quillory::devnet {

namespace {

// Header names are lowercased so lookups ignore case, and repeats of a header are joined with ", "
// into one value.
void collect_header(const char* name, const char* value, gpointer data) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(data);
  std::string key(name);
  for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto& slot = (*headers)[key];
  slot = slot.empty() ? value : slot + ", " + value;
}

void send(SoupServerMessage* message, const HttpResponse& response) {
  auto* headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The body is set with SOUP_MEMORY_COPY, so libsoup keeps its own copy and the response may be
  // destroyed after this call.
  soup_server_message_set_status(message, response.status, nullptr);
  soup_server_message_set_response(message, response.content_type.c_str(), SOUP_MEMORY_COPY,
                                   response.body.data(), response.body.size());
}

struct Delayed {
  SoupServerMessage* message;
  HttpResponse response;
};

gboolean send_delayed(gpointer data) {
  // Takes ownership of the Delayed. Unpausing after send lets libsoup write the response, and the
  // unref balances the ref taken in on_request. G_SOURCE_REMOVE makes the timeout fire only once.
  std::unique_ptr<Delayed> delayed(static_cast<Delayed*>(data));
  send(delayed->message, delayed->response);
  soup_server_message_unpause(delayed->message);
  g_object_unref(delayed->message);
  return G_SOURCE_REMOVE;
}

}  // namespace

SoupHttpServer::SoupHttpServer(Service& service) : service_(service) {
  server_ = soup_server_new("server-header", "quillory-devnet", nullptr);
  soup_server_add_handler(server_, nullptr, &SoupHttpServer::on_request, this, nullptr);
}

SoupHttpServer::~SoupHttpServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

Status SoupHttpServer::listen(unsigned port, bool all_interfaces) {
  GError* error = nullptr;
  // Listens on IPv4 only. With port 0 the system picks a port, and the port actually bound is read
  // back from the first URI.
  const auto options = SOUP_SERVER_LISTEN_IPV4_ONLY;
  const gboolean ok = all_interfaces ? soup_server_listen_all(server_, port, options, &error)
                                     : soup_server_listen_local(server_, port, options, &error);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot listen on port " + std::to_string(port) + ": " + message);
  }
  GSList* uris = soup_server_get_uris(server_);
  if (uris) port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return {};
}

void SoupHttpServer::on_request(SoupServer*, SoupServerMessage* message, const char* path,
                                GHashTable*, gpointer self) {
  auto* server = static_cast<SoupHttpServer*>(self);
  HttpRequest request;
  request.method = soup_server_message_get_method(message);
  request.path = path;
  soup_message_headers_foreach(soup_server_message_get_request_headers(message), collect_header,
                               &request.headers);
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  // An empty body may give null data, which leaves request.body empty.
  if (data) request.body.assign(data, size);
  g_bytes_unref(body);

  HttpResponse response = server->service_.handle(request);
  if (response.delay_ms == 0) {
    send(message, response);
    return;
  }
  soup_server_message_pause(message);
  g_object_ref(message);
  const auto delay_ms = response.delay_ms;
  g_timeout_add(delay_ms, send_delayed, new Delayed{message, std::move(response)});
}

}  // namespace quillory::devnet
