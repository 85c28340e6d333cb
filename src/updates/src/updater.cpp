/*
 * Drives one update through check, download and install while publishing progress in the shared
 * AppUpdates status, which every read and write here touches only under its mutex. check asks the
 * facility for a newer release, applies the automatic-install and URL rules, reuses or downloads a
 * verified package in the cache, and ends in "ready" with the release kept as pending. install
 * takes that pending release, verifies the cached bytes again, installs them and restarts, guarded
 * by the shared update_in_progress flag so a second call is refused while one runs.
 */
#include "quillory/updates/updater.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "quillory/updates/minisign.hpp"
#include "quillory/updates/package_cache.hpp"
#include "quillory/updates/release_rules.hpp"

namespace quillory::updates {
namespace {

// While a round is checking, downloading, ready or installing, check returns the current status
// instead of starting another.
bool check_changes_nothing(const std::string& phase) {
  return phase == "ready" || phase == "checking" || phase == "installing" || phase == "downloading";
}

// Fields other than phase and version keep UpdateStatus's defaults.
UpdateStatus phase_only(std::string phase, std::optional<std::string> version = std::nullopt) {
  UpdateStatus status;
  status.phase = std::move(phase);
  status.version = std::move(version);
  return status;
}

// Clears the shared flag on every way out; a successful installation never comes out, because
// the process is replaced by the new program.
class FlagRelease {
 public:
  explicit FlagRelease(std::atomic<bool>& flag) : flag_(flag) {}
  ~FlagRelease() { flag_.store(false); }
  FlagRelease(const FlagRelease&) = delete;
  FlagRelease& operator=(const FlagRelease&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

Updater::Updater(AppUpdates& state, std::atomic<bool>& update_in_progress, UpdaterConfig config,
                 UpdateFacility& facility)
    : state_(state),
      update_in_progress_(update_in_progress),
      config_(std::move(config)),
      facility_(facility) {}

UpdateStatus Updater::status() {
  std::lock_guard lock(state_.mutex);
  return state_.status;
}

UpdateStatus Updater::set_status(UpdateStatus status) {
  std::lock_guard lock(state_.mutex);
  state_.status = std::move(status);
  return state_.status;
}

UpdateStatus Updater::finish_with_error(std::string message) {
  UpdateStatus status = phase_only("error");
  status.error = std::move(message);
  return set_status(std::move(status));
}

Status Updater::verify(std::span<const std::uint8_t> package, const Release& release) const {
  return verify_package(package, config_.pubkey, release.signature, release.version);
}

// An empty pubkey disables updates before any request is made, since no package could be verified
// without it.
UpdateStatus Updater::check() {
  {
    std::lock_guard lock(state_.mutex);
    if (check_changes_nothing(state_.status.phase)) return state_.status;
    if (config_.pubkey.empty()) {
      state_.status = phase_only("disabled");
      return state_.status;
    }
    // The phase goes to "checking" under the lock before the lock is dropped for the network call,
    // so a concurrent check sees it and returns early.
    state_.status = phase_only("checking");
  }

  auto found = facility_.check();
  if (!found.ok()) return finish_with_error(found.message());
  auto cache = config_.cache_path();
  if (!found->has_value()) {
    // With no newer release any cached package is stale and is removed; a failure to remove it is
    // ignored.
    if (cache.ok()) {
      std::error_code ignored;
      std::filesystem::remove(*cache, ignored);
    }
    return set_status(phase_only("current"));
  }
  const Release release = std::move(**found);
  if (!allows_automatic_install(release.manifest)) {
    return set_status(phase_only("manual", release.version));
  }
  if (!is_trusted_download_url(release.url, config_.update_origin)) {
    return finish_with_error("Update download URL is not trusted");
  }
  if (!cache.ok()) return finish_with_error(cache.message());

  // A cached package is reused only if it reads back and verifies against this release's signature
  // and version; otherwise it is downloaded again, and only an error ends the check there.
  auto cached = read_package(*cache);
  if (!cached.ok() || !verify(*cached, release).ok()) {
    UpdateStatus failed = download_verified(release, *cache);
    if (failed.phase == "error") return failed;
  }
  // "ready" keeps the download's byte counts (zero when the cached package was reused).
  std::lock_guard lock(state_.mutex);
  state_.status.phase = "ready";
  state_.status.version = release.version;
  state_.status.error.reset();
  // pending is what install consumes; it is set only once the package in the cache has verified.
  state_.pending = release;
  return state_.status;
}

// Downloads, verifies and caches the package; answers the "error" status on failure, else the
// "downloading" status it reached.
UpdateStatus Updater::download_verified(const Release& release,
                                        const std::filesystem::path& cache) {
  // Progress is added under the same mutex that status reads take, so a reader never sees a
  // half-written count; total is set only when the server announced a length.
  set_status(phase_only("downloading", release.version));
  auto package = facility_.download(
      release, [this](std::uint64_t chunk, std::optional<std::uint64_t> announced) {
        std::lock_guard lock(state_.mutex);
        state_.status.downloaded += chunk;
        if (announced) state_.status.total = announced;
      });
  if (!package.ok()) return finish_with_error(package.message());
  if (Status verified = verify(*package, release); !verified.ok()) {
    return finish_with_error(verified.message());
  }
  // Bytes are verified before they are saved, so the cache only receives a package that passed.
  if (Status saved = save_package(cache, *package); !saved.ok()) {
    return finish_with_error(saved.message());
  }
  return status();
}

// compare_exchange_strong sets the flag only if it was clear, so of two concurrent calls one
// proceeds and the other is refused.
Status Updater::install() {
  bool expected = false;
  if (!update_in_progress_.compare_exchange_strong(expected, true)) {
    return fail("Wait for the active update to finish");
  }
  FlagRelease flag(update_in_progress_);
  std::optional<Release> release;
  {
    std::lock_guard lock(state_.mutex);
    // The pending release is moved out, so it is used at most once; after a failed install a new
    // check is needed before another attempt.
    release = std::exchange(state_.pending, std::nullopt);
    if (!release) return fail("No verified update is ready");
    state_.status = phase_only("installing", release->version);
  }
  Status installed;
  try {
    installed = install_pending(*release);
    // A restart that succeeds does not return.
    if (installed.ok()) installed = facility_.restart();
  } catch (const std::exception& error) {
    installed = fail(std::string("The update installation stopped: ") + error.what());
  }
  // Reaching this line means the process was not replaced, so even an ok result is reported as a
  // failure and the status ends in "error".
  if (installed.ok()) installed = fail("Unable to restart Quillory");
  finish_with_error(installed.message());
  return installed;
}

// The cached bytes are read and verified again right before installing, so a file that changed
// since the check is rejected.
Status Updater::install_pending(const Release& release) {
  auto cache = config_.cache_path();
  if (!cache.ok()) return cache.error();
  auto package = read_package(*cache);
  if (!package.ok()) return package.error();
  QUILLORY_TRY(verify(*package, release));
  return facility_.install(*package);
}

}  // namespace quillory::updates
