/*
 * Hex and byte helpers for the key tests. from_hex turns pairs of hex digits into bytes, to_hex
 * does the reverse in lowercase, and as_bytes views a string's characters as bytes without
 * copying.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::test {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
  };
  // Only whole pairs are read, so an odd trailing digit is ignored: "abc" gives the single byte
  // 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    // High nibble first, so the byte 0x2a gives '2' then 'a'.
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  // The span points into the caller's text, which must outlive it.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace quillory::test
