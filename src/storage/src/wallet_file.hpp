#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "quillory/result.hpp"
#include "quillory/storage/wallet_storage.hpp"

namespace quillory::storage {

// Reads the whole wallet file: a missing file is the empty object; anything that is not
// exactly one JSON object is an error.
Result<nlohmann::json> read_wallet_file(const std::filesystem::path& file);

// Replaces the wallet file in one rename of a fully written and flushed temporary file
// beside it, so a crash at any point leaves either the old or the new content; success is
// answered only once the folder holding the rename is flushed too.
Status write_wallet_file(const std::filesystem::path& file, const nlohmann::json& content,
                         const SyncObserver& synced = nullptr);

// Deletes the temporary files that interrupted saves left in `folder` (only names of the
// writer's own pattern, only regular files, never one that a live save holds).
void remove_interrupted_saves(const std::filesystem::path& folder);

}  // namespace quillory::storage
