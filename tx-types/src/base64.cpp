/*
 * Converts bytes to and from padded base64, handling three bytes at a time as one 24-bit chunk of
 * four 6-bit symbols. The decoder walks the text in groups of four and treats only the trailing
 * one or two '=' as padding. It rejects a wrong length, a misplaced '=', a symbol outside the
 * alphabet or nonzero bits under the padding, so it accepts only the spelling the encoder
 * produces.
 */
#include "quillory/chain/base64.hpp"

namespace quillory::chain {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a symbol to its 6-bit value, or to -1 for anything outside the alphabet, '=' included.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    uint32_t chunk = uint32_t{bytes[i]} << 16;
    if (n > 1) chunk |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) chunk |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      // Symbol k exists for k up to n, so one input byte gives two symbols and "==", and two bytes
      // give three symbols and "=".
      out.push_back(k <= n ? kAlphabet[(chunk >> (18 - 6 * k)) & 63] : '=');
    }
  }
  return out;
}

Result<std::vector<uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid length " + std::to_string(text.size()));
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=')
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    uint32_t chunk = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = i + k;
      int v = 0;
      // Positions in the final padding run must be '=' and add zero bits; an '=' met anywhere
      // earlier fails in the other branch.
      if (at >= text.size() - padding) {
        if (text[at] != '=') return fail("invalid padding");
      } else {
        v = value_of(text[at]);
        if (text[at] == '=') return fail("invalid padding");
        if (v < 0) {
          return fail("invalid symbol " + std::to_string(static_cast<unsigned char>(text[at])) +
                      " at offset " + std::to_string(at));
        }
      }
      chunk = (chunk << 6) | static_cast<uint32_t>(v);
    }
    // Only the last group is shortened: padding 1 yields two bytes, padding 2 yields one.
    const std::size_t produced = i + 4 == text.size() ? 3 - padding : 3;
    for (std::size_t k = 0; k < produced; ++k) {
      out.push_back(static_cast<uint8_t>(chunk >> (16 - 8 * k)));
    }
    // Bits under the padding must be zero, so every text has one reading.
    if (i + 4 == text.size() && padding > 0 && (chunk & ((1u << (8 * padding)) - 1)) != 0) {
      return fail("invalid trailing bits");
    }
  }
  return out;
}

}  // namespace quillory::chain
