/*
 * Performs the network, package and process work behind the updater: fetching the manifest and the
 * package over HTTPS with libsoup, installing the package with dpkg and restarting into the
 * installed program. Each fetch builds its own session, optionally tied to the certificates in
 * ca_file, refuses redirects and non-2xx answers, and reads the body in chunks while a Deadline
 * thread cancels the request once its time limit passes. check hands the manifest text to
 * select_release and download reports progress per chunk. install stages the bytes in a private
 * temporary folder and runs the installer; restart replaces the process with execv.
 */
#include "quillory/updates/system_facility.hpp"

#include <glib.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "quillory/updates/program_run.hpp"
#include "quillory/updates/release_rules.hpp"

namespace quillory::updates {
namespace {

// Limits in seconds for a whole request, from sending through the last body read: 20 for the
// manifest, 900 for a package.
constexpr int kManifestSeconds = 20;
constexpr int kDownloadSeconds = 900;
constexpr const char* kInstalledProgram = "/usr/bin/quillory";

// Lets unique_ptr release GObject references (session, message, cancellable, stream) through
// g_object_unref.
template <class T>
struct GDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GPtr = std::unique_ptr<T, GDeleter<T>>;

// Owns the GError a GLib call fills in through &error.error; message() falls back to fixed text
// when the call failed without setting one.
struct ErrorPtr {
  GError* error = nullptr;
  ~ErrorPtr() {
    if (error != nullptr) g_error_free(error);
  }
  std::string message() const { return error != nullptr ? error->message : "unknown error"; }
};

// Cancels the request when the whole exchange takes longer than its limit.
class Deadline {
 public:
  // The watcher thread starts here and uses this, so watcher_ is declared after the members it
  // touches. It sleeps until the destructor sets done_ or the limit passes, and only in the second
  // case marks the deadline expired and cancels, which makes the blocked libsoup call return with
  // an error.
  Deadline(GCancellable* cancellable, int seconds)
      : watcher_([this, cancellable, seconds] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            expired_ = true;
            g_cancellable_cancel(cancellable);
          }
        }) {}
  // Blocks until the watcher has exited, so the cancellable must outlive the Deadline; in fetch it
  // is declared first and therefore destroyed after it.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  // Lets fetch tell a cancellation by the deadline from any other failure when it picks its error
  // text.
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watcher_;
};

class SystemFacility : public UpdateFacility {
 public:
  explicit SystemFacility(SystemFacilityConfig config) : config_(std::move(config)) {}

  Result<std::optional<Release>> check() override {
    auto body = fetch(config_.manifest_url, "application/json", kManifestSeconds, nullptr);
    if (!body.ok()) return body.error();
    return select_release(std::string(body->begin(), body->end()), config_.running_version);
  }

  Result<std::vector<std::uint8_t>> download(const Release& release,
                                             const DownloadProgress& progress) override {
    return fetch(release.url, "application/octet-stream", kDownloadSeconds, &progress);
  }

  Status install(std::span<const std::uint8_t> package) override;
  Status restart() override;

 private:
  Result<std::vector<std::uint8_t>> fetch(const std::string& url, const char* accept, int seconds,
                                          const DownloadProgress* progress);
  Status configure_tls(SoupSession* session) const;

  SystemFacilityConfig config_;
};

// Without ca_file the session keeps its default certificate store; with one, the certificates read
// from that file check the server, and an unreadable file fails the request before anything is
// sent. The local reference to the database is dropped once it has been handed to the session.
Status SystemFacility::configure_tls(SoupSession* session) const {
  if (config_.ca_file.empty()) return {};
  ErrorPtr error;
  GTlsDatabase* database = g_tls_file_database_new(config_.ca_file.c_str(), &error.error);
  if (database == nullptr)
    return fail("Unable to read the update certificates: " + error.message());
  soup_session_set_tls_database(session, database);
  g_object_unref(database);
  return {};
}

// progress is null for the manifest; for a download it is called after each chunk with that
// chunk's size and the announced length, if any.
Result<std::vector<std::uint8_t>> SystemFacility::fetch(const std::string& url, const char* accept,
                                                        int seconds,
                                                        const DownloadProgress* progress) {
  GPtr<SoupSession> session(soup_session_new());
  QUILLORY_TRY(configure_tls(session.get()));
  GPtr<SoupMessage> message(soup_message_new("GET", url.c_str()));
  // soup_message_new gives null for text it cannot parse as a URI.
  if (!message) return fail("Invalid update address: " + url);
  // A redirect could lead away from the update server: answered as a failed status instead.
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept", accept);

  GPtr<GCancellable> cancellable(g_cancellable_new());
  Deadline deadline(cancellable.get(), seconds);
  ErrorPtr error;
  GPtr<GInputStream> body(
      soup_session_send(session.get(), message.get(), cancellable.get(), &error.error));
  const auto timed_out = [&] {
    return fail("Update request timed out after " + std::to_string(seconds) + " seconds");
  };
  // A null stream means sending failed; the expired flag decides between the timeout text and
  // libsoup's own message.
  if (!body) return deadline.expired() ? timed_out() : fail(error.message());
  const unsigned status = soup_message_get_status(message.get());
  // Redirects, being refused above, end up here as 3xx statuses.
  if (status < 200 || status > 299) {
    return fail("Download request failed with status: " + std::to_string(status));
  }
  SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
  std::optional<std::uint64_t> announced;
  // A total is known only when the response uses Content-Length; a chunked answer reports progress
  // with no total.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    announced = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  }
  std::vector<std::uint8_t> bytes;
  // Bodies are read 64 KiB at a time; a read of 0 marks the end of the stream and a negative read
  // is a failure or a deadline cancel.
  std::vector<std::uint8_t> chunk(64 * 1024);
  for (;;) {
    const gssize n = g_input_stream_read(body.get(), chunk.data(), chunk.size(), cancellable.get(),
                                         &error.error);
    if (n < 0) return deadline.expired() ? timed_out() : fail(error.message());
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    if (progress != nullptr) (*progress)(static_cast<std::uint64_t>(n), announced);
  }
  return bytes;
}

// The package file and its folder are removed whether or not the installer ran; a failure to start
// it and a failed run give separate messages, the latter quoting the installer's error output or,
// when that is empty, its ending.
Status SystemFacility::install(std::span<const std::uint8_t> package) {
  // The verified bytes go to a fresh private folder, so nothing can swap the file that dpkg
  // reads for another.
  std::string folder_template = std::string(g_get_tmp_dir()) + "/quillory-update-XXXXXX";
  if (::mkdtemp(folder_template.data()) == nullptr) {
    return fail(std::string("Unable to stage the update: ") + std::strerror(errno));
  }
  const std::string file = folder_template + "/quillory-update.deb";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package.data()),
              static_cast<std::streamsize>(package.size()));
    if (!out.flush()) return fail("Unable to stage the update");
  }
  std::vector<std::string> command;
  // With no install_root the system's dpkg runs through pkexec; with one, dpkg installs into that
  // root as the current user, with dependency problems forced past and its log discarded.
  if (config_.install_root.empty()) {
    command = {"pkexec", "dpkg", "-i", file};
  } else {
    command = {"dpkg",
               "--root=" + config_.install_root,
               "--force-not-root",
               "--force-depends",
               "--log=/dev/null",
               "-i",
               file};
  }
  auto run = run_program(std::move(command), false);
  ::unlink(file.c_str());
  ::rmdir(folder_template.c_str());
  if (!run.ok()) return fail("Unable to start the installer: " + run.message());
  if (!run->succeeded) {
    return fail("The update could not be installed: " +
                (run->errors.empty() ? run->ending : run->errors));
  }
  return {};
}

// The program path is install_root followed by the fixed installed path. Configured arguments are
// passed as given, else the program path alone becomes argv[0]. execv returns only on failure, so
// reaching the last line always means an error.
Status SystemFacility::restart() {
  const std::string program = config_.install_root + kInstalledProgram;
  std::vector<std::string> arguments = config_.arguments;
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // argv points into the strings held by arguments, which stay alive until execv.
  for (auto& part : arguments) argv.push_back(part.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return fail(std::string("Unable to restart Quillory: ") + std::strerror(errno));
}

}  // namespace

// Hides SystemFacility behind the UpdateFacility interface.
std::unique_ptr<UpdateFacility> make_system_facility(SystemFacilityConfig config) {
  return std::make_unique<SystemFacility>(std::move(config));
}

}  // namespace quillory::updates
