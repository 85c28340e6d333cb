#include "test_server.hpp"

#include <future>
#include <stdexcept>

namespace quillory::net::testing {
namespace {

void respond(SoupServerMessage* message, guint status, const std::string& body) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(),
                                   body.size());
}

std::string echo_of(SoupServerMessage* message) {
  SoupMessageBody* request = soup_server_message_get_request_body(message);
  GBytes* bytes = soup_message_body_flatten(request);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  std::string echo = soup_server_message_get_method(message);
  for (const char* name : {"X-Test", "Content-Type"}) {
    const char* value = soup_message_headers_get_one(headers, name);
    echo += "\n" + std::string(value != nullptr ? value : "");
  }
  echo += "\n" + std::string(data, size);
  g_bytes_unref(bytes);
  return echo;
}

void start_endless(SoupServerMessage* message) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(message),
                                    SOUP_ENCODING_CHUNKED);
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                           "first chunk", 11);
}

}  // namespace

TestServer::TestServer() {
  std::promise<int> started;
  std::future<int> port = started.get_future();
  thread_ = std::thread([this, &started] {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, handle, this, nullptr);
    GError* error = nullptr;
    soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    GSList* uris = soup_server_get_uris(server);
    started.set_value(uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (error != nullptr) g_error_free(error);
    g_main_loop_run(loop_);
    soup_server_disconnect(server);
    g_object_unref(server);
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  });
  port_ = port.get();
  if (port_ <= 0) throw std::runtime_error("test server could not listen");
}

TestServer::~TestServer() {
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
}

std::string TestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int TestServer::hits(const std::string& path) const {
  std::lock_guard guard(mutex_);
  const auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

int TestServer::total_hits() const {
  std::lock_guard guard(mutex_);
  int total = 0;
  for (const auto& [path, count] : hits_) total += count;
  return total;
}

std::string TestServer::big_body() {
  std::string body(kBigSize, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + (i * 7) % 26);
  return body;
}

void TestServer::handle(SoupServer* /*server*/, SoupServerMessage* message, const char* path,
                        GHashTable* /*query*/, gpointer self) {
  auto* server = static_cast<TestServer*>(self);
  {
    std::lock_guard guard(server->mutex_);
    ++server->hits_[path];
  }
  const std::string route = path;
  if (route == "/redirect") {
    respond(message, SOUP_STATUS_FOUND, "moved");
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                 server->url("/target").c_str());
  } else if (route == "/big") {
    respond(message, SOUP_STATUS_OK, big_body());
  } else if (route == "/echo") {
    respond(message, SOUP_STATUS_OK, echo_of(message));
  } else if (route == "/hang") {
    soup_server_message_pause(message);
  } else if (route == "/endless") {
    start_endless(message);
  } else if (route == "/empty") {
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
  } else if (route == "/cookie") {
    // Answers with the Cookie header it received and sets one naming this server's port.
    const char* sent =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
    respond(message, SOUP_STATUS_OK, sent != nullptr ? sent : "");
    soup_message_headers_append(
        soup_server_message_get_response_headers(message), "Set-Cookie",
        ("sid=" + std::to_string(server->port_) + "; Path=/; HttpOnly; SameSite=Strict").c_str());
  } else if (route == "/cafe") {
    // A reason phrase in Latin-1, as a careless or hostile server might send it.
    soup_server_message_set_status(message, SOUP_STATUS_OK, "Caf\xE9");
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "ok", 2);
  } else {
    respond(message, SOUP_STATUS_NOT_FOUND, "no such path");
  }
}

}  // namespace quillory::net::testing
