#include "quillory/chain/digest.hpp"

#include <algorithm>
#include <array>

#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/u128.hpp"

namespace quillory::chain {
namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Six words hold any 55-character text (58^55 < 2^323) with room to detect overflow.
using Wide = std::array<uint64_t, 6>;

// w = w * factor + addend; returns false on overflow of the six words.
bool mul_add(Wide& w, uint64_t factor, uint64_t addend) {
  uint64_t carry = addend;
  for (uint64_t& word : w) {
    const WideProduct product = mul_wide(word, factor);
    word = product.lo + carry;
    carry = product.hi + (word < carry ? 1 : 0);
  }
  return carry == 0;
}

// w = w / divisor; returns the remainder.
uint64_t div_mod(Wide& w, uint64_t divisor) {
  u128 rem = 0;
  for (std::size_t i = w.size(); i-- > 0;) {
    const u128 cur = (rem << 64) | w[i];
    w[i] = static_cast<uint64_t>(cur / divisor);
    rem = cur % divisor;
  }
  return static_cast<uint64_t>(rem);
}

// w = w / divisor for a divisor below 2^32; returns the remainder. Taking each word in 32-bit
// halves keeps every step a 64-bit division, which wasm32 has natively (a 128-bit one is a
// runtime call there).
uint64_t div_mod_small(Wide& w, uint32_t divisor) {
  uint64_t rem = 0;
  for (std::size_t i = w.size(); i-- > 0;) {
    const uint64_t high = (rem << 32) | (w[i] >> 32);
    rem = high % divisor;
    const uint64_t low = (rem << 32) | (w[i] & 0xFFFFFFFFULL);
    rem = low % divisor;
    w[i] = ((high / divisor) << 32) | (low / divisor);
  }
  return rem;
}

bool is_zero(const Wide& w) {
  return std::all_of(w.begin(), w.end(), [](uint64_t x) { return x == 0; });
}

int digit_value(char c) {
  const auto at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string to_b58(const Digest& digest) {
  Wide v{};
  for (int i = 4; i >= 0; --i) mul_add(v, gl::kP, digest.limbs[i]);
  if (is_zero(v)) return "1";
  // One wide division per five digits; the digits of each chunk come from word arithmetic.
  // Every chunk but the most significant one is exactly five digits, leading '1's included.
  constexpr uint32_t kChunk = 656356768;  // 58^5
  constexpr int kChunkDigits = 5;
  std::array<char, 64> text{};  // a value below p^5 < 58^55 has at most 55 digits
  std::size_t start = text.size();
  while (!is_zero(v)) {
    uint64_t chunk = div_mod_small(v, kChunk);
    const bool top = is_zero(v);
    for (int i = 0; i < kChunkDigits && (!top || chunk != 0); ++i) {
      text[--start] = kAlphabet[static_cast<std::size_t>(chunk % 58)];
      chunk /= 58;
    }
  }
  return {text.data() + start, text.size() - start};
}

Result<Digest> from_b58(std::string_view text) {
  Wide v{};
  bool overflow = false;
  for (char c : text) {
    const int d = digit_value(c);
    if (d < 0) return fail("invalid base58 character");
    if (!overflow) overflow = !mul_add(v, 58, static_cast<uint64_t>(d));
  }
  constexpr const char* kTooLarge = "Hash value too large: value does not fit in five base-p limbs";
  if (overflow) return fail(kTooLarge);
  Digest digest;
  for (uint64_t& limb : digest.limbs) limb = div_mod(v, gl::kP);
  if (!is_zero(v)) return fail(kTooLarge);
  if (to_b58(digest) != text) return fail("Non-canonical base58 encoding");
  return digest;
}

Result<std::string> tip5_limbs_b58(std::span<const uint64_t> limbs) {
  if (limbs.size() != 5) return fail("expected 5 limbs");
  Digest digest;
  for (int i = 0; i < 5; ++i) {
    if (!gl::based(limbs[i])) return fail("hash exceeds field size");
    digest.limbs[i] = limbs[i];
  }
  return to_b58(digest);
}

}  // namespace quillory::chain
