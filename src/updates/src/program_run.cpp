/*
 * Starts a program through GLib's synchronous spawn, collects its standard error, and turns the
 * wait status into a ProgramRun.
 */
#include "quillory/updates/program_run.hpp"

#include <glib.h>

namespace quillory::updates {
namespace {

// Owns a GError so it is freed on every return path; message() falls back to "unknown error" when
// none was set.
struct OwnedError {
  GError* error = nullptr;
  OwnedError() = default;
  OwnedError(const OwnedError&) = delete;
  OwnedError& operator=(const OwnedError&) = delete;
  ~OwnedError() {
    if (error != nullptr) g_error_free(error);
  }
  [[nodiscard]] std::string message() const {
    return error != nullptr ? error->message : "unknown error";
  }
};

}  // namespace

Result<ProgramRun> run_program(std::vector<std::string> command, bool discard_output) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // argv points into command's own strings, which command, taken by value, keeps alive until the
  // spawn returns; GLib needs the terminating null.
  for (auto& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  auto flags = G_SPAWN_SEARCH_PATH;
  if (discard_output) flags = static_cast<GSpawnFlags>(flags | G_SPAWN_STDOUT_TO_DEV_NULL);
  gchar* errors = nullptr;
  gint wait_status = 0;
  OwnedError start_error;
  const gboolean started = g_spawn_sync(nullptr, argv.data(), nullptr, flags, nullptr, nullptr,
                                        nullptr, &errors, &wait_status, &start_error.error);
  ProgramRun run;
  run.errors = errors != nullptr ? errors : "";
  // The captured error text is copied and freed before the start check, so it is not leaked when
  // the start fails.
  g_free(errors);
  if (!started) return fail(start_error.message());
  while (!run.errors.empty() && run.errors.back() == '\n') run.errors.pop_back();
  OwnedError exit_error;
  // GLib turns the wait status into an error whose message describes the exit code or signal, kept
  // as ending.
  run.succeeded = g_spawn_check_wait_status(wait_status, &exit_error.error) != FALSE;
  if (!run.succeeded) run.ending = exit_error.message();
  return run;
}

}  // namespace quillory::updates
