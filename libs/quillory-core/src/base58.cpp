#include "quillory/base58.hpp"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr std::uint8_t kNotADigit = 0xff;

constexpr std::array<std::uint8_t, 128> make_index() {
  std::array<std::uint8_t, 128> index{};
  for (auto& entry : index) entry = kNotADigit;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    index[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return index;
}

constexpr auto kIndex = make_index();

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  // Base-58 digits, least significant first; 138/100 bounds log(256)/log(58).
  std::vector<std::uint8_t> digits;
  digits.reserve((bytes.size() - zeros) * 138 / 100 + 1);
  for (std::size_t i = zeros; i < bytes.size(); ++i) {
    std::uint32_t carry = bytes[i];
    for (auto& digit : digits) {
      carry += static_cast<std::uint32_t>(digit) << 8;
      digit = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    while (carry > 0) {
      digits.push_back(static_cast<std::uint8_t>(carry % 58));
      carry /= 58;
    }
  }
  std::string text(zeros, '1');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) text.push_back(kAlphabet[*it]);
  return text;
}

namespace {

// Decodes into `out`, which must hold text.size() bytes; returns the length of the value, which
// ends at out's last byte. Works in place so that a secret's bytes never leave `out`.
std::optional<std::size_t> decode_into(std::string_view text, std::span<std::uint8_t> out) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // Digits of the value in base 256, least significant at out[0]; `used` of them so far.
  std::size_t used = 0;
  for (std::size_t i = ones; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 128 || kIndex[c] == kNotADigit) return std::nullopt;
    std::uint32_t carry = kIndex[c];
    for (std::size_t k = 0; k < used; ++k) {
      carry += static_cast<std::uint32_t>(out[k]) * 58;
      out[k] = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    while (carry > 0) {
      out[used++] = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
  }
  // Most significant first, behind the leading zero bytes, aligned to the end of `out`.
  std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(used));
  const std::size_t length = ones + used;
  std::copy_backward(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(used), out.end());
  std::fill(out.end() - static_cast<std::ptrdiff_t>(length),
            out.end() - static_cast<std::ptrdiff_t>(used), std::uint8_t{0});
  return length;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text) {
  std::vector<std::uint8_t> work(text.size(), 0);
  auto length = decode_into(text, work);
  if (!length) return std::nullopt;
  return std::vector<std::uint8_t>(work.end() - static_cast<std::ptrdiff_t>(*length), work.end());
}

std::optional<SecretBytes> base58_decode_secret(std::string_view text) {
  SecretBytes work(text.size());
  auto length = decode_into(text, work.span());
  if (!length) return std::nullopt;
  return SecretBytes(work.view().last(*length));
}

}  // namespace quillory
