/*
 * Header-only test helpers. from_hex parses pairs of hex digits with quillory::hex_digit, to_hex
 * is re-exported, and as_bytes views a string's bytes without copying, so the view is valid only
 * while the string lives.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/hex.hpp"

namespace quillory::test {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  // Two digits per byte, high digit first. A lone final digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(quillory::hex_digit(hex[i]) * 16 +
                                            quillory::hex_digit(hex[i + 1])));
  }
  return out;
}

using quillory::to_hex;

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace quillory::test
