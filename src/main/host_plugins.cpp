/*
 * Builds the HTTP bridge and the link opener from their allow-lists and maps the page's plugin
 * command names onto them. These use callback_command, so each operation answers through the Reply
 * it is handed instead of through a return value.
 */
#include "host_plugins.hpp"

#include <string>

namespace quillory::host {

Result<std::unique_ptr<HostPlugins>> make_host_plugins() {
  auto bridge_list = net::bridge_allow_list();
  if (!bridge_list.ok()) return bridge_list.error();
  auto opener_list = net::opener_allow_list();
  if (!opener_list.ok()) return opener_list.error();
  return std::unique_ptr<HostPlugins>(new HostPlugins{net::HttpBridge(std::move(*bridge_list)),
                                                      net::LinkOpener(std::move(*opener_list))});
}

void register_host_plugins(Dispatcher& dispatcher, HostPlugins& plugins) {
  net::HttpBridge& http = plugins.http;
  const auto http_operation = [&dispatcher, &http](const std::string& operation,
                                                   std::vector<ArgSpec> args) {
    dispatcher.add(
        "plugin:http|" + operation,
        callback_command(std::move(args), [&http, operation](const Json& values, Reply reply) {
          http.call(operation, values, std::move(reply));
        }));
  };
  http_operation("fetch", {{"clientConfig", ArgType::Object}});
  for (const char* operation :
       {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    // Each follow-up operation names its request only by the "rid" number.
    http_operation(operation, {{"rid", ArgType::U64}});
  }
  net::LinkOpener& opener = plugins.opener;
  dispatcher.add("plugin:opener|open_url",
                 callback_command({{"url", ArgType::Text}, {"with", ArgType::Text, true}},
                                  [&opener](const Json& values, Reply reply) {
                                    opener.open_url(values, std::move(reply));
                                  }));
}

}  // namespace quillory::host
