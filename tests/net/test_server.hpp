#pragma once

#include <libsoup/soup.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quillory::net::testing {

// A small HTTP server on 127.0.0.1 with its own thread and main context. Paths:
//   /redirect  302 to /target          /big     a 300000-byte body
//   /echo      method, X-Test and Content-Type headers and request body echoed back
//   /hang      never answers           /endless a first chunk, then nothing more
//   /empty     204 No Content          /cafe    200 with the reason phrase "Caf\xE9" (Latin-1)
//   /cookie    the request's Cookie header as body; sets "sid=<port>" (HttpOnly, SameSite=Strict)
// Connections are kept alive between requests.
class TestServer {
 public:
  static constexpr size_t kBigSize = 300000;

  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::string url(const std::string& path) const;
  int port() const { return port_; }
  // How many requests reached the server, per path and in all.
  int hits(const std::string& path) const;
  int total_hits() const;

  static std::string big_body();

 private:
  static void handle(SoupServer* server, SoupServerMessage* message, const char* path,
                     GHashTable* query, gpointer self);

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, int> hits_;
};

}  // namespace quillory::net::testing
