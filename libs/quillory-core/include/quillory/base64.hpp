#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

// Standard base64 (RFC 4648 alphabet, "=" padding), libsodium's codec. Decoding is strict: the
// length is a multiple of four, padding is present and canonical, every other character is in
// the alphabet and the bits under the padding are zero, so each text has one accepted spelling.
namespace quillory {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The first fault of a refused text, in reading order.
struct Base64Fault {
  enum class Kind { kLength, kPadding, kSymbol, kLastSymbol };
  Kind kind;
  std::size_t offset = 0;  // of the symbol at fault (kSymbol, kLastSymbol)
  unsigned char symbol = 0;
};

// Words a fault as the reason its caller reports; the file formats word them differently.
using Base64Wording = std::string (*)(std::string_view text, const Base64Fault& fault);

// "invalid length", "invalid padding", "invalid symbol C, offset N" and
// "invalid last symbol C, offset N" (C the character's code): the reason alone, to be prefixed.
std::string base64_reason(std::string_view text, const Base64Fault& fault);

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text,
                                                Base64Wording wording = base64_reason);

}  // namespace quillory
