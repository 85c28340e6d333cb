#include "release_server.hpp"

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "options.hpp"

namespace quillory::release {
namespace {

// The interval between slices, in milliseconds; it also sets the slice size for a given rate.
constexpr guint kTickMs = 100;

struct Settings {
  std::string root;        // canonical, without a trailing slash
  std::uint64_t rate = 0;  // bytes a second per response; 0 for as fast as possible
};

// Plain segments only: no escapes, dot segments, empty segments or backslashes, so the path
// names the same file here as it does for the client.
bool is_plain_path(std::string_view path) {
  // For example, "/a/b.json" passes, while "/", "/a/", "//a" and "/a/../b" fail.
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  if (path.find_first_of("%\\") != std::string_view::npos) return false;
  std::size_t start = 1;
  // The final segment ends at the path's end, and the loop stops once start moves past it.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// The regular file the path names, if it lies inside the root once links are resolved.
std::string resolve(const Settings& settings, std::string_view path) {
  // An empty string always means no servable file, and the handler answers 404.
  if (!is_plain_path(path)) return {};
  char resolved[PATH_MAX];
  const std::string joined = settings.root + std::string(path);
  if (::realpath(joined.c_str(), resolved) == nullptr) return {};
  std::string file = resolved;
  // The trailing slash prevents a sibling such as "/srv/rootx" from passing for root "/srv/root",
  // and also refuses the root itself.
  if (!file.starts_with(settings.root + "/")) return {};
  if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) return {};
  return file;
}

const char* content_type(std::string_view file) {
  return file.ends_with(".json") ? "application/json" : "application/octet-stream";
}

// A response body handed out a slice per tick, so that clients see a download in progress.
struct Trickle {
  SoupServerMessage* message;
  GBytes* body;
  std::size_t sent = 0;
  std::size_t slice;
  bool finished = false;
};

void on_trickle_finished(SoupServerMessage*, gpointer data) {
  // Marks the message finished so that the next tick stops sending and cleans up.
  static_cast<Trickle*>(data)->finished = true;
}

gboolean on_trickle_tick(gpointer data) {
  auto* trickle = static_cast<Trickle*>(data);
  const std::size_t size = g_bytes_get_size(trickle->body);
  // Keeps sending until all bytes are out or the message is finished, whichever comes first.
  if (!trickle->finished && trickle->sent < size) {
    const std::size_t n = std::min(trickle->slice, size - trickle->sent);
    GBytes* part = g_bytes_new_from_bytes(trickle->body, trickle->sent, n);
    SoupMessageBody* body = soup_server_message_get_response_body(trickle->message);
    soup_message_body_append_bytes(body, part);
    g_bytes_unref(part);
    trickle->sent += n;
    // The body is completed with the final slice, and the following tick sees sent == size and
    // frees everything.
    if (trickle->sent == size) soup_message_body_complete(body);
    // Unpausing lets libsoup write the slice that was just appended.
    soup_server_message_unpause(trickle->message);
    return G_SOURCE_CONTINUE;
  }
  // Disconnecting first means the finished handler can no longer write into the freed Trickle.
  g_signal_handlers_disconnect_by_data(trickle->message, trickle);
  g_object_unref(trickle->message);
  g_bytes_unref(trickle->body);
  delete trickle;
  return G_SOURCE_REMOVE;
}

void send_trickled(SoupServerMessage* message, GBytes* body, std::uint64_t rate) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // The full length is announced up front, even though the body arrives in slices.
  soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(body)));
  // For example, rate 5000 gives 500 bytes per 100 ms tick, about 5000 a second; a rate below 10
  // rounds to 0 and is raised to 1 byte.
  const std::size_t slice = std::max<std::uint64_t>(1, rate * kTickMs / 1000);
  auto* trickle = new Trickle{message, g_bytes_ref(body), 0, slice};
  g_object_ref(message);
  g_signal_connect(message, "finished", G_CALLBACK(on_trickle_finished), trickle);
  // The message stays paused until the first tick appends data.
  soup_server_message_pause(message);
  g_timeout_add(kTickMs, on_trickle_tick, trickle);
}

void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                gpointer data) {
  const auto& settings = *static_cast<const Settings*>(data);
  const std::string_view method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  const std::string file = resolve(settings, path);
  GError* error = nullptr;
  // FALSE maps the file read-only.
  GMappedFile* mapped = file.empty() ? nullptr : g_mapped_file_new(file.c_str(), FALSE, &error);
  g_clear_error(&error);
  if (mapped == nullptr) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  GBytes* body = g_mapped_file_get_bytes(mapped);
  // The GBytes keeps the mapping alive, so the local mapped-file reference can be dropped here.
  g_mapped_file_unref(mapped);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_content_type(headers, content_type(file), nullptr);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // Only GET with a nonzero rate is trickled; HEAD and unlimited responses get the whole body at
  // once.
  if (method == "GET" && settings.rate > 0) {
    send_trickled(message, body, settings.rate);
  } else {
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
  }
  // Drops this function's reference; the response body or the Trickle keeps its own.
  g_bytes_unref(body);
}

gboolean on_stop_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

std::optional<std::uint64_t> whole_number(const std::string& text) {
  // At most twelve digits, so std::stoull cannot overflow.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(text);
}

int fail_with(const std::string& message) {
  std::cerr << "quillory-release: " << message << "\n";
  return 1;
}

}  // namespace

int serve(const std::vector<std::string>& arguments) {
  auto options = parse_options(arguments, {"--root", "--cert", "--key", "--port", "--rate"}, {},
                               {"--root", "--cert", "--key"});
  if (!options) return usage_error(options.message());
  // Port 0, the default, lets the system choose a port, which is printed once listening starts.
  const auto port = whole_number(options->value("--port", "0"));
  const auto rate = whole_number(options->value("--rate", "0"));
  if (!port || *port > 65535) return usage_error("--port needs a port number");
  if (!rate) return usage_error("--rate needs a whole number of bytes");

  Settings settings;
  settings.rate = *rate;
  char root[PATH_MAX];
  if (::realpath(options->value("--root").c_str(), root) == nullptr ||
      !g_file_test(root, G_FILE_TEST_IS_DIR)) {
    return fail_with("no folder at " + options->value("--root"));
  }
  // realpath gives a canonical path with no trailing slash, which resolve's prefix check depends
  // on.
  settings.root = root;

  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_files(
      options->value("--cert").c_str(), options->value("--key").c_str(), &error);
  if (certificate == nullptr) {
    const std::string message = error->message;
    g_error_free(error);
    return fail_with("cannot read the certificate: " + message);
  }
  SoupServer* server =
      soup_server_new("tls-certificate", certificate, "server-header", "quillory-release", nullptr);
  g_object_unref(certificate);
  // Passing &settings works because serve does not return until the main loop has stopped.
  soup_server_add_handler(server, nullptr, on_request, &settings, nullptr);
  const auto listen =
      static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS | SOUP_SERVER_LISTEN_IPV4_ONLY);
  if (!soup_server_listen_local(server, static_cast<guint>(*port), listen, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    g_object_unref(server);
    return fail_with("cannot listen on port " + std::to_string(*port) + ": " + message);
  }
  GSList* uris = soup_server_get_uris(server);
  // Prints the port actually bound, which matters when 0 was requested, and flushes so that a
  // parent reading standard output sees it at once.
  std::printf("%d\n", uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0);
  std::fflush(stdout);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Either signal quits the loop, and each handler removes itself after it fires.
  g_unix_signal_add(SIGTERM, on_stop_signal, loop);
  g_unix_signal_add(SIGINT, on_stop_signal, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  soup_server_disconnect(server);
  g_object_unref(server);
  return 0;
}

}  // namespace quillory::release
