/*
 * Gives the wallet commands their file: each command checks its argument, then runs under the one
 * lock, resolves the data folder afresh, reads wallet.json whole and, for a change, writes the
 * whole object back. Argument checks happen before the lock, so a malformed argument is refused
 * without touching the file or consulting the poisoned flag. An exception escaping a command body
 * marks the object poisoned and is rethrown, while an ordinary failed Result leaves it usable.
 */
#include "quillory/storage/wallet_storage.hpp"

#include <cstdlib>
#include <utility>

#include "quillory/release_settings.hpp"
#include "wallet_file.hpp"

namespace quillory::storage {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFileName = "wallet.json";

// Only a set, non-empty, absolute value counts; for example HOME=home/u, being relative, yields
// nothing, exactly like an unset HOME.
std::optional<fs::path> absolute_from_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

bool is_text_list(const json& keys) {
  if (!keys.is_array()) return false;
  for (const json& key : keys) {
    if (!key.is_string()) return false;
  }
  return true;
}

Error not_text_list() { return fail("Invalid argument keys: expected a list of text"); }

}  // namespace

// With XDG_DATA_HOME unset and HOME=/home/u the result is /home/u/.local/share joined with the
// application identifier.
std::optional<fs::path> default_data_dir() {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  std::optional<fs::path> base = absolute_from_env("XDG_DATA_HOME");
  if (!base) {
    std::optional<fs::path> home = absolute_from_env("HOME");
    if (!home) return std::nullopt;
    base = *home / ".local" / "share";
  }
  return *base / release::kAppIdentifier;
}

WalletStorage::WalletStorage(DataDirResolver data_dir, SyncObserver synced)
    : data_dir_(std::move(data_dir)), synced_(std::move(synced)) {}

// Runs under the same lock as the commands, so within this object no save can be in progress while
// temporaries are removed; an unresolvable or empty folder does nothing.
void WalletStorage::remove_interrupted_saves() {
  std::lock_guard guard(mutex_);
  if (poisoned_) return;
  const std::optional<fs::path> folder = data_dir_();
  if (folder && !folder->empty()) storage::remove_interrupted_saves(*folder);
}

bool WalletStorage::poisoned() const {
  std::lock_guard guard(mutex_);
  return poisoned_;
}

// The folder is resolved inside the lock on every call, so a resolver whose answer changes takes
// effect on the next command; an empty path counts as missing.
Result<json> WalletStorage::locked(const Body& body) {
  std::lock_guard guard(mutex_);
  if (poisoned_) return fail("Wallet storage is unavailable");
  try {
    std::optional<fs::path> folder = data_dir_();
    if (!folder || folder->empty()) return fail("Missing app data directory");
    return body(*folder / kFileName);
  } catch (...) {
    // The file may be in any state the body left it in; later commands refuse to guess.
    poisoned_ = true;
    throw;
  }
}

// Keys the file lacks are left out of the answer, and a key named twice appears once; a missing
// file reads as {} and so answers {}.
Result<json> WalletStorage::get(const json& keys) {
  if (!is_text_list(keys)) return not_text_list();
  return locked([&](const fs::path& file) -> Result<json> {
    Result<json> content = read_wallet_file(file);
    if (!content.ok()) return content;
    json answer = json::object();
    for (const json& key : keys) {
      const auto found = content->find(key.get_ref<const std::string&>());
      if (found != content->end()) answer[found.key()] = *found;
    }
    return answer;
  });
}

// Members of the file not named in items are kept; the read comes first so an unreadable or
// unparsable file is returned as the error and nothing is written.
Result<json> WalletStorage::set(const json& items) {
  if (!items.is_object()) return fail("Invalid argument items: expected an object");
  return locked([&](const fs::path& file) -> Result<json> {
    Result<json> content = read_wallet_file(file);
    if (!content.ok()) return content;
    for (const auto& [key, value] : items.items()) (*content)[key] = value;
    QUILLORY_TRY(write_wallet_file(file, *content, synced_));
    return json(nullptr);
  });
}

Result<json> WalletStorage::remove(const json& keys) {
  if (!is_text_list(keys)) return not_text_list();
  return locked([&](const fs::path& file) -> Result<json> {
    Result<json> content = read_wallet_file(file);
    if (!content.ok()) return content;
    // Erasing a key the file lacks does nothing, yet the file is still rewritten.
    for (const json& key : keys) content->erase(key.get_ref<const std::string&>());
    QUILLORY_TRY(write_wallet_file(file, *content, synced_));
    return json(nullptr);
  });
}

Result<json> WalletStorage::clear() {
  return locked([&](const fs::path& file) -> Result<json> {
    // The content read is discarded; reading only serves to refuse a file that does not parse, so
    // that file is not overwritten.
    Result<json> content = read_wallet_file(file);
    if (!content.ok()) return content;
    QUILLORY_TRY(write_wallet_file(file, json::object(), synced_));
    return json(nullptr);
  });
}

}  // namespace quillory::storage
