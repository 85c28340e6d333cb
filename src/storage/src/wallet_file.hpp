#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "quillory/result.hpp"

namespace quillory::storage {

// Reads the whole wallet file: a missing file is the empty object; anything that is not
// exactly one JSON object is an error.
Result<nlohmann::json> read_wallet_file(const std::filesystem::path& file);

// Replaces the wallet file in one rename of a fully written and flushed temporary file
// beside it, so a crash at any point leaves either the old or the new content.
Status write_wallet_file(const std::filesystem::path& file, const nlohmann::json& content);

}  // namespace quillory::storage
