#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "quillory/atomic_file.hpp"
#include "quillory/result.hpp"

namespace quillory::storage {

// Names the application's data folder, or nothing when the platform cannot name one.
using DataDirResolver = std::function<std::optional<std::filesystem::path>()>;

// Told of every flush a save makes (the core writer's observer): the temporary file's before
// the rename, then the folder's after it.
using quillory::SyncObserver;

// XDG_DATA_HOME (when set to an absolute path), else $HOME/.local/share, joined with the
// application identifier.
std::optional<std::filesystem::path> default_data_dir();

// The wallet file "wallet.json" inside the data folder, kept as one JSON object. One lock
// serialises every command, so each is one atomic read or read-modify-write of the file.
// Every command reads the file afresh; a file that cannot be read or parsed is never written.
class WalletStorage {
 public:
  explicit WalletStorage(DataDirResolver data_dir = default_data_dir,
                         SyncObserver synced = nullptr);

  WalletStorage(const WalletStorage&) = delete;
  WalletStorage& operator=(const WalletStorage&) = delete;

  // keys: array of strings. Answers an object holding each requested key the file holds.
  Result<nlohmann::json> get(const nlohmann::json& keys);
  // items: object. Stores every member, replacing earlier values; answers null.
  Result<nlohmann::json> set(const nlohmann::json& items);
  // keys: array of strings. Deletes each named key if present; answers null.
  Result<nlohmann::json> remove(const nlohmann::json& keys);
  // Deletes every key, leaving the empty object "{}"; answers null. Like every write it refuses
  // a file that does not parse, which stays as it is for recovery.
  Result<nlohmann::json> clear();

  // Run once at start-up: deletes the temporary files that saves interrupted by a crash or a
  // power cut left beside the wallet file. Touches nothing else.
  void remove_interrupted_saves();

  // True once a command body ended by an exception while holding the lock; from then on
  // every command answers "Wallet storage is unavailable" without touching the file.
  bool poisoned() const;

 private:
  using Body = std::function<Result<nlohmann::json>(const std::filesystem::path& file)>;
  Result<nlohmann::json> locked(const Body& body);

  DataDirResolver data_dir_;
  SyncObserver synced_;
  mutable std::mutex mutex_;
  bool poisoned_ = false;
};

}  // namespace quillory::storage
