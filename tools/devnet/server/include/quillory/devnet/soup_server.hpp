#pragma once

#include <libsoup/soup.h>

#include <string>

#include "quillory/devnet/service.hpp"
#include "quillory/result.hpp"

// Carries HTTP requests between libsoup's server and the Service, on the GLib main loop.
namespace quillory::devnet {

class SoupHttpServer {
 public:
  explicit SoupHttpServer(Service& service);
  ~SoupHttpServer();
  SoupHttpServer(const SoupHttpServer&) = delete;
  SoupHttpServer& operator=(const SoupHttpServer&) = delete;

  // Loopback only unless `all_interfaces`; port 0 picks a free one.
  Status listen(unsigned port, bool all_interfaces);
  unsigned port() const { return port_; }

 private:
  static void on_request(SoupServer* server, SoupServerMessage* message, const char* path,
                         GHashTable* query, gpointer self);

  Service& service_;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
};

}  // namespace quillory::devnet
