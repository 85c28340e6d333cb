#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

namespace quillory::host {

struct EmbeddedAsset {
  std::string_view path;  // absolute, e.g. "/index.html"
  std::span<const unsigned char> brotli;
};

// The interface build, linked into the program (generated at build time).
std::span<const EmbeddedAsset> embedded_assets();

inline constexpr std::string_view kEntryDocument = "/index.html";

// "/" is the entry document; an unknown path falls back to it, since the interface routes on
// its own. Returns nullptr only when the table lacks the entry document itself.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

// Content type from the file extension.
std::string_view mime_type_for(std::string_view path);

Result<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace quillory::host
