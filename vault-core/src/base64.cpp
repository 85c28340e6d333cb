/*
 * Encodes bytes to padded base64 and decodes it strictly into either a plain byte vector or secret
 * bytes. Both decoders first get the exact output size from the length and padding, allocate once,
 * then let decode_into stream symbols through a bit accumulator into that buffer. The size step
 * must come first, because decode_into neither checks the length nor bounds its writes.
 */
#include "quillory/vault/base64.hpp"

#include <array>

namespace quillory::vault {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  // Every byte that is not one of the 64 alphabet characters, '=' included, stays kInvalid.
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecode = make_decode_table();

std::string symbol_error(const char* what, std::string_view text, std::size_t offset) {
  // The offending byte is reported as its decimal value, not as the character itself.
  return std::string(what) + " " + std::to_string(static_cast<unsigned char>(text[offset])) +
         ", offset " + std::to_string(offset);
}

// Trailing "=" signs that count as padding (at most two); others are caught as misplaced.
std::size_t padding_count(std::string_view text) {
  if (text.size() < 2 || text.back() != '=') return 0;
  return text[text.size() - 2] == '=' ? 2 : 1;
}

// Decodes into `out` (already sized); shared by the plain and the secret variant.
Status decode_into(std::string_view text, std::uint8_t* out) {
  // Padding is excluded up front, so any '=' reached inside the loop is misplaced, as in "A===".
  const std::size_t symbols = text.size() - padding_count(text);
  std::uint32_t accumulator = 0;
  int bits = 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    const std::uint8_t value = kDecode[static_cast<unsigned char>(text[i])];
    if (value == kInvalid) {
      if (text[i] == '=') return fail("invalid padding");
      return fail(symbol_error("invalid symbol", text, i));
    }
    accumulator = (accumulator << 6) | value;
    bits += 6;
    // Each symbol adds six pending bits; once eight or more are held, the top eight become a byte
    // and the rest are kept, so a full group of four symbols leaves no bits over.
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<std::uint8_t>(accumulator >> bits);
      accumulator &= (1u << bits) - 1;
    }
  }
  // The leftover bits of the last symbol, four after two symbols or two after three, must be zero
  // so each byte string has one accepted spelling.
  if (accumulator != 0) return fail(symbol_error("invalid last symbol", text, symbols - 1));
  return {};
}

Result<std::size_t> decoded_size(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid length");
  // Example: 8 symbols with one '=' give 8 / 4 * 3 - 1 = 5 bytes, which is exactly what
  // decode_into writes for the 7 real symbols (42 bits).
  return text.size() / 4 * 3 - padding_count(text);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two symbols and "==", and two leftover bytes give three symbols and
  // "=".
  if (rest > 0) {
    std::uint32_t n = bytes[i] << 16;
    if (rest == 2) n |= bytes[i + 1] << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  auto size = decoded_size(text);
  if (!size) return size.error();
  std::vector<std::uint8_t> out(*size);
  QUILLORY_TRY(decode_into(text, out.data()));
  return out;
}

// Differs from base64_decode only in the buffer type; the sizing and strict checks are the same.
Result<SecretBytes> base64_decode_secret(std::string_view text) {
  auto size = decoded_size(text);
  if (!size) return size.error();
  SecretBytes out(*size);
  QUILLORY_TRY(decode_into(text, out.data()));
  return out;
}

}  // namespace quillory::vault
