/*
 * UTF-8 validation and JSON dumping for vault text. is_utf8 walks the text one sequence at a time,
 * using lead_of to learn each sequence's length and the allowed range of its second byte.
 */
#include "quillory/vault/text.hpp"

#include <cstdint>

namespace quillory::vault {

namespace {

// Length of the sequence a lead byte starts, and the allowed range of its second byte.
struct Lead {
  int length;
  std::uint8_t low;
  std::uint8_t high;
};

Lead lead_of(std::uint8_t byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  // The narrowed second-byte ranges exclude overlong forms, surrogates (ED A0 80 fails) and code
  // points above 0x10FFFF.
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  // C0, C1, F5 to FF and stray continuation bytes get length 0 and are rejected.
  return {0, 0, 0};
}

}  // namespace

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Lead lead = lead_of(static_cast<std::uint8_t>(text[i]));
    if (lead.length == 0 || i + lead.length > text.size()) return false;
    for (int k = 1; k < lead.length; ++k) {
      const auto byte = static_cast<std::uint8_t>(text[i + k]);
      const std::uint8_t low = k == 1 ? lead.low : 0x80;
      const std::uint8_t high = k == 1 ? lead.high : 0xBF;
      if (byte < low || byte > high) return false;
    }
    i += lead.length;
  }
  return true;
}

SecretText dump_json(const Json& value) {
  // Compact output without ASCII escaping; invalid UTF-8 is replaced instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillory::vault
