#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/updates/update_state.hpp"

namespace quillory::updates {

// Called for every received chunk with its length and the length the server announced.
using DownloadProgress =
    std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> announced)>;

// What the updater needs of the platform: the network, the package manager and the process.
class UpdateFacility {
 public:
  virtual ~UpdateFacility() = default;
  // The manifest within 20 s: no value when there is nothing newer than the running version.
  virtual Result<std::optional<Release>> check() = 0;
  // The package within 900 s ("Download request failed with status: N" on a non-success).
  virtual Result<std::vector<std::uint8_t>> download(const Release& release,
                                                     const DownloadProgress& progress) = 0;
  // Installs verified package bytes as the new version of the program.
  virtual Status install(std::span<const std::uint8_t> package) = 0;
  // Replaces the process with the newly installed program; returns only on failure.
  virtual Status restart() = 0;
};

struct UpdaterConfig {
  std::string pubkey;         // Base64 of the minisign public-key file; empty = updates off
  std::string update_origin;  // the only origin packages may come from
  std::function<Result<std::filesystem::path>()> cache_path;
};

// The three update commands over the shared state. `update_in_progress` is the flag shared
// with the firmware installer and the window-close rule.
class Updater {
 public:
  Updater(AppUpdates& state, std::atomic<bool>& update_in_progress, UpdaterConfig config,
          UpdateFacility& facility);

  UpdateStatus status();
  UpdateStatus check();
  // Fails with a message; on success the process restarts and this never returns.
  Status install();

 private:
  UpdateStatus set_status(UpdateStatus status);
  UpdateStatus finish_with_error(std::string message);
  Status verify(std::span<const std::uint8_t> package, const Release& release) const;
  UpdateStatus download_verified(const Release& release, const std::filesystem::path& cache);
  Status install_pending(const Release& release);

  AppUpdates& state_;
  std::atomic<bool>& update_in_progress_;
  UpdaterConfig config_;
  UpdateFacility& facility_;
};

}  // namespace quillory::updates
