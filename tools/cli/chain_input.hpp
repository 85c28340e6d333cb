#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillory/result.hpp"

namespace quillory::cli {

// The bytes of FILE ("-" for standard input).
Result<std::vector<uint8_t>> read_file(const std::string& path);

// Whether the bytes are base64 text with surrounding white space, not raw jam bytes.
bool looks_like_base64_text(const std::vector<uint8_t>& bytes);

// A jam given as FILE: its bytes, or the base64 text of them (surrounding white space ignored).
Result<std::vector<uint8_t>> read_jam_file(const std::string& path);

}  // namespace quillory::cli
