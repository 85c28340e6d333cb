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
    const u128 t = static_cast<u128>(word) * factor + carry;
    word = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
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
  // One wide division per ten digits; the digits of each chunk come from word arithmetic.
  // Every chunk but the most significant one is exactly ten digits, leading '1's included.
  constexpr uint64_t kChunk = 430804206899405824ULL;  // 58^10
  constexpr int kChunkDigits = 10;
  std::string text;
  while (!is_zero(v)) {
    uint64_t chunk = div_mod(v, kChunk);
    const bool top = is_zero(v);
    for (int i = 0; i < kChunkDigits && (!top || chunk != 0); ++i) {
      text.push_back(kAlphabet[static_cast<std::size_t>(chunk % 58)]);
      chunk /= 58;
    }
  }
  std::reverse(text.begin(), text.end());
  return text;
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
