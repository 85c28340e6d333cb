#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace quillory::host {

// One running program per user and data folder. The first launch holds a lock file and listens
// on a unix socket beside it; a later launch hands its "quillory:" link (or nothing, to bring
// the window forward) to that program and exits. Both sides check that the other end belongs to
// the same user, and the folder holding the socket is private to the user.
class SingleInstance {
 public:
  using LinkHandler = std::function<void(const std::string& link)>;

  enum class Role { kPrimary, kForwarded, kFailed };

  // Becomes the primary instance, or forwards `link` to the running one. kFailed when the
  // running instance could not be reached (the message says why).
  static Role claim_or_forward(const std::string& folder, const std::string& link,
                               std::unique_ptr<SingleInstance>& primary, std::string& message);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Links that later launches hand in arrive here, on the main loop.
  void on_link(LinkHandler handler) { handler_ = std::move(handler); }

 private:
  SingleInstance(int lock_fd, GSocketService* service, std::string socket_path)
      : lock_fd_(lock_fd), service_(service), socket_path_(std::move(socket_path)) {}
  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                              gpointer self);

  int lock_fd_;
  GSocketService* service_;
  std::string socket_path_;
  LinkHandler handler_;
};

// The folder of the lock and socket: in the user's runtime folder, one per data folder.
std::string instance_folder(const std::string& runtime_dir, const std::string& data_dir);

}  // namespace quillory::host
