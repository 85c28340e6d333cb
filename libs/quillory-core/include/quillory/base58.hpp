#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/secret.hpp"

namespace quillory {

// Plain base58 of a byte string (no checksum): each leading zero byte becomes one "1".
std::string base58_encode(std::span<const std::uint8_t> bytes);

// The reverse; nullopt on a character outside the alphabet. Leading "1"s become zero bytes.
std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text);

// The same for key material: the bytes and every intermediate value stay in wiped memory.
std::optional<SecretBytes> base58_decode_secret(std::string_view text);

}  // namespace quillory
