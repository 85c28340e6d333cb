#pragma once

#include <memory>

#include "dispatcher.hpp"
#include "quillory/net/http_bridge.hpp"
#include "quillory/net/link_opener.hpp"
#include "quillory/result.hpp"

namespace quillory::host {

// The HTTP request bridge and the link opener, each bounded by its URL allow-list. Both live on
// the main thread's event loop.
struct HostPlugins {
  net::HttpBridge http;
  net::LinkOpener opener;
};

// Fails when a release origin does not make a valid allow-list pattern.
Result<std::unique_ptr<HostPlugins>> make_host_plugins();

// Adds "plugin:http|fetch", "|fetch_send", "|fetch_read_body", "|fetch_cancel",
// "|fetch_cancel_body" and "plugin:opener|open_url".
void register_host_plugins(Dispatcher& dispatcher, HostPlugins& plugins);

}  // namespace quillory::host
