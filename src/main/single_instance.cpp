/*
 * Makes one process per user and data folder the primary, which holds an exclusive flock on
 * instance.lock and serves instance.sock, while a later launch sends its link over that socket and
 * stops. claim_or_forward first checks that the folder is private, then keeps forwarding while the
 * lock is held elsewhere, and only with the lock in hand replaces the socket and starts a
 * GSocketService. A forwarder writes the link, shuts its write side to mark the end, and counts
 * the link as delivered only when the primary answers "ok". Each connection is checked for the
 * same user id and limited in size and time.
 */
#include "single_instance.hpp"

#include <fcntl.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace quillory::host {
namespace {

// A message longer than this is refused: 8192 bytes are read, 8193 fail.
constexpr std::size_t kMaxLinkBytes = 8192;
// Bounds each blocking receive and send, so a silent peer fails after about 2 seconds instead of
// hanging.
constexpr int kSocketTimeoutSeconds = 2;
constexpr int kForwardAttempts = 50;
// 50 attempts with 100 ms pauses between them make 49 pauses, about 4.9 s of waiting plus each
// attempt's own timeouts, before a launch gives up.
constexpr auto kForwardPause = std::chrono::milliseconds(100);
constexpr const char* kAcknowledgement = "ok";

std::string socket_path(const std::string& folder) { return folder + "/instance.sock"; }

bool make_private_folder(const std::string& folder, std::string& message) {
  // This succeeds when the folder already exists too, which is why its type, owner and mode are
  // checked next.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    message = "Unable to create " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // lstat refuses a symbolic link in the folder's place instead of following it; mode 0755 gives
  // 0755 & 077 = 055 and is refused, so only folders without group or other bits pass.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    message = folder + " is not a private folder of this user";
    return false;
  }
  return true;
}

bool peer_is_this_user(GSocket* socket) {
  GError* error = nullptr;
  GCredentials* credentials = g_socket_get_credentials(socket, &error);
  if (credentials == nullptr) {
    g_clear_error(&error);
    return false;
  }
  const uid_t peer = g_credentials_get_unix_user(credentials, &error);
  g_clear_error(&error);
  g_object_unref(credentials);
  return peer == ::getuid();
}

// Reads what the peer sends until it closes its side; false when it sends too much or stalls.
bool read_all(GSocket* socket, std::string& text) {
  char buffer[1024];
  for (;;) {
    GError* error = nullptr;
    // A timeout or error gives n < 0; n == 0 means the peer closed its side.
    const gssize n = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &error);
    g_clear_error(&error);
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxLinkBytes) return false;
  }
}

bool send_all(GSocket* socket, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const gssize n =
        g_socket_send(socket, text.data() + sent, text.size() - sent, nullptr, nullptr);
    // Zero or an error, including the timeout, ends the send as failed; a partial send continues
    // from where it stopped.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

GSocket* connect_socket(const std::string& path) {
  GSocket* socket =
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
  if (socket == nullptr) return nullptr;
  g_socket_set_timeout(socket, kSocketTimeoutSeconds);
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  const gboolean connected = g_socket_connect(socket, address, nullptr, nullptr);
  g_object_unref(address);
  if (!connected) {
    g_object_unref(socket);
    return nullptr;
  }
  return socket;
}

// Hands the link over and waits for the running instance to confirm it took it.
bool forward(const std::string& path, const std::string& link, std::string& message) {
  GSocket* socket = connect_socket(path);
  if (socket == nullptr) {
    message = "Quillory is already running but does not answer";
    return false;
  }
  bool delivered = false;
  std::string answer;
  if (!peer_is_this_user(socket)) {
    message = "The running Quillory belongs to another user";
  } else if (send_all(socket, link) && g_socket_shutdown(socket, FALSE, TRUE, nullptr) &&
             read_all(socket, answer) && answer == kAcknowledgement) {
    delivered = true;
  } else {
    message = "The running Quillory did not take the link";
  }
  g_socket_close(socket, nullptr);
  g_object_unref(socket);
  return delivered;
}

}  // namespace

std::string instance_folder(const std::string& runtime_dir, const std::string& data_dir) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, data_dir.c_str(), -1);
  // Hashing the data folder gives each data folder its own lock and socket; the first 16 of the 64
  // hex digits name the folder.
  std::string folder = runtime_dir + "/io.vorn.quillory.desktop/" + std::string(digest, 16);
  g_free(digest);
  return folder;
}

SingleInstance::Role SingleInstance::claim_or_forward(const std::string& folder,
                                                      const std::string& link,
                                                      std::unique_ptr<SingleInstance>& primary,
                                                      std::string& message) {
  if (!make_private_folder(folder, message)) return Role::kFailed;
  const std::string lock_path = folder + "/instance.lock";
  // O_NOFOLLOW refuses a symbolic link in place of the lock file; the file serves only as a flock
  // target and its content is never used.
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) {
    message = "Unable to open " + lock_path + ": " + std::strerror(errno);
    return Role::kFailed;
  }
  // A running instance may be starting (no socket yet) or ending (no longer answering): ask
  // again, or take its place once it is gone.
  for (int attempt = 0; ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0; ++attempt) {
    if (forward(socket_path(folder), link, message)) {
      ::close(lock_fd);
      return Role::kForwarded;
    }
    // This fires after the 50th failed forward, so no pause follows the last one.
    if (attempt + 1 == kForwardAttempts) {
      ::close(lock_fd);
      return Role::kFailed;
    }
    std::this_thread::sleep_for(kForwardPause);
  }

  // The lock is ours: any socket left is from an instance that ended without removing it.
  const std::string path = socket_path(folder);
  ::unlink(path.c_str());
  // Reached only while holding the exclusive lock, so two launches never replace and bind the
  // socket path at the same time.
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GError* error = nullptr;
  const gboolean listening =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!listening) {
    message = std::string("Unable to listen on ") + path + ": " + error->message;
    g_error_free(error);
    g_object_unref(service);
    ::close(lock_fd);
    return Role::kFailed;
  }
  // The instance takes over the lock descriptor and the service, so from here the destructor
  // releases them; before this point each failure path closes them itself.
  primary.reset(new SingleInstance(lock_fd, service, path));
  // The signal carries the raw instance pointer, which stays valid because the destructor stops
  // and closes the service before the object goes away.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), primary.get());
  g_socket_service_start(service);
  return Role::kPrimary;
}

SingleInstance::~SingleInstance() {
  // Stopping and closing the listener first ends incoming calls that carry this object's pointer;
  // the socket file is removed while the lock is still held, and closing the lock descriptor last
  // releases the flock for the next launch.
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
  ::unlink(socket_path_.c_str());
  ::close(lock_fd_);
}

gboolean SingleInstance::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                     gpointer self) {
  GSocket* socket = g_socket_connection_get_socket(connection);
  // The accepted socket gets the same 2-second limit, so a client that never closes cannot hold up
  // the main loop for long.
  g_socket_set_timeout(socket, kSocketTimeoutSeconds);
  std::string link;
  // A peer of another user, an over-long link or a failed read gets no "ok", so its forward
  // reports that the link was not taken; returning TRUE marks the connection as handled either
  // way.
  if (!peer_is_this_user(socket) || !read_all(socket, link)) return TRUE;
  // The acknowledgement goes out before the handler runs, and an empty link is passed on as well.
  send_all(socket, kAcknowledgement);
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->handler_) instance->handler_(link);
  return TRUE;
}

}  // namespace quillory::host
