#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quillory::updates {

// What the interface sees of the updater. Phases: "" (nothing yet), "disabled", "checking",
// "current", "manual", "downloading", "ready", "installing", "error".
struct UpdateStatus {
  std::string phase;
  std::optional<std::string> version;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> error;
};

nlohmann::json to_json(const UpdateStatus& status);

// A release offered by the update server for this platform.
struct Release {
  std::string version;
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
  nlohmann::json manifest;
};

// The shared state object of the updater; every change happens under `mutex`, which is never
// held across a network or disk wait. `pending` is set only in phase "ready": the release
// whose package is verified and cached.
struct AppUpdates {
  std::mutex mutex;
  UpdateStatus status;
  std::optional<Release> pending;
};

}  // namespace quillory::updates
