#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

namespace quillory::vault {

// Standard base64 (RFC 4648 alphabet) with "=" padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: the length must be a multiple of four, padding must be present and
// canonical, and the unused bits of the last symbol must be zero. Each text has exactly one
// accepted spelling. The failure text is the reason alone, for callers to prefix.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);
Result<SecretBytes> base64_decode_secret(std::string_view text);

}  // namespace quillory::vault
