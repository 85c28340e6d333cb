#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::updates {

// "desktop-update/package" in the application's folder of the user's cache
// (XDG_CACHE_HOME, else ~/.cache).
Result<std::filesystem::path> package_cache_path();

// Replaces the cache file in one rename of a flushed temporary file beside it (".tmp" plus six
// random letters and digits); any failure removes the temporary file.
Status save_package(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

Result<std::vector<std::uint8_t>> read_package(const std::filesystem::path& file);

}  // namespace quillory::updates
