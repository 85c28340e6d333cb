#include "quillory/chain/cheetah/scalar.hpp"

#include <vector>

#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/u128.hpp"
#include "quillory/hex.hpp"

namespace quillory::chain::cheetah {

namespace {

// r = a - b over 4 words; returns the borrow (0 or 1).
uint64_t sub_words(const Scalar& a, const Scalar& b, Scalar& r) {
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u128 d = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
    r.w[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
}

// r = a + b over 4 words; returns the carry.
uint64_t add_words(const Scalar& a, const Scalar& b, Scalar& r) {
  uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
    r.w[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  return carry;
}

Scalar select(uint64_t cond, const Scalar& a, const Scalar& b) {
  uint64_t mask = 0 - cond;
  Scalar r;
  for (int i = 0; i < 4; ++i) r.w[i] = a.w[i] ^ ((a.w[i] ^ b.w[i]) & mask);
  return r;
}

// Subtracts n when the value (with an extra top bit `high`) is at least n.
Scalar conditional_subtract_order(const Scalar& a, uint64_t high) {
  Scalar diff;
  uint64_t borrow = sub_words(a, kOrder, diff);
  // Keep the difference when there was no borrow, or when the 257th bit absorbs it.
  uint64_t take = (borrow ^ 1) | high;
  return select(take, a, diff);
}

}  // namespace

Scalar scalar_from_be(std::span<const uint8_t, 32> bytes) {
  Scalar s;
  for (int i = 0; i < 32; ++i) {
    s.w[3 - i / 8] = (s.w[3 - i / 8] << 8) | bytes[i];
  }
  return s;
}

void scalar_to_be(const Scalar& s, std::span<uint8_t, 32> out) {
  for (int i = 0; i < 32; ++i) {
    out[i] = static_cast<uint8_t>(s.w[3 - i / 8] >> (8 * (7 - i % 8)));
  }
}

std::optional<Scalar> scalar_from_hex(std::string_view hex) {
  if (hex.empty() || hex.size() > 64) return std::nullopt;
  Scalar s;
  for (char c : hex) {
    int digit = quillory::hex_digit(c);
    if (digit < 0) return std::nullopt;
    for (int i = 3; i > 0; --i) s.w[i] = (s.w[i] << 4) | (s.w[i - 1] >> 60);
    s.w[0] = (s.w[0] << 4) | static_cast<uint64_t>(digit);
  }
  return s;
}

bool scalar_less(const Scalar& a, const Scalar& b) {
  Scalar ignored;
  return sub_words(a, b, ignored) == 1;
}

bool below_order(const Scalar& a) { return scalar_less(a, kOrder); }

Scalar reduce_mod_order(const Scalar& a) {
  return conditional_subtract_order(conditional_subtract_order(a, 0), 0);
}

Scalar add_mod_order(const Scalar& a, const Scalar& b) {
  Scalar sum;
  uint64_t carry = add_words(a, b, sum);
  return conditional_subtract_order(sum, carry);
}

Scalar mul_mod_order(const Scalar& a, const Scalar& b) {
  // The 512-bit product, then reduced one bit at a time from the top: r = 2r + bit (mod n).
  std::array<uint64_t, 8> product{};
  for (int i = 0; i < 4; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      u128 t = static_cast<u128>(a.w[i]) * b.w[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    product[i + 4] = carry;
  }
  Scalar r;
  for (int bit = 511; bit >= 0; --bit) {
    uint64_t top = r.w[3] >> 63;
    for (int i = 3; i > 0; --i) r.w[i] = (r.w[i] << 1) | (r.w[i - 1] >> 63);
    r.w[0] = (r.w[0] << 1) | ((product[bit / 64] >> (bit % 64)) & 1);
    r = conditional_subtract_order(r, top);
  }
  return r;
}

Scalar digest_to_scalar(std::span<const uint64_t, 5> digest) {
  // Horner in 256 bits: ((d3·p + d2)·p + d1)·p + d0 < p^4 < 2^256.
  Scalar acc = Scalar::from_u64(digest[3]);
  for (int limb = 2; limb >= 0; --limb) {
    uint64_t carry = digest[limb];
    for (int i = 0; i < 4; ++i) {
      u128 t = static_cast<u128>(acc.w[i]) * gl::kP + carry;
      acc.w[i] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
  }
  return reduce_mod_order(acc);
}

T8 scalar_to_t8(const Scalar& s) {
  T8 limbs;
  for (int i = 0; i < 8; ++i) limbs[i] = (s.w[i / 2] >> (32 * (i % 2))) & 0xFFFFFFFFULL;
  return limbs;
}

std::optional<Scalar> t8_to_scalar(const T8& limbs) {
  // Limb 0's blocks are the lowest, then limb 1's directly above them, and so on.
  std::vector<uint32_t> blocks;
  for (uint64_t limb : limbs) {
    if (limb == 0) continue;
    blocks.push_back(static_cast<uint32_t>(limb));
    if (limb >> 32) blocks.push_back(static_cast<uint32_t>(limb >> 32));
  }
  if (blocks.size() > 8) return std::nullopt;
  Scalar s;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    s.w[i / 2] |= static_cast<uint64_t>(blocks[i]) << (32 * (i % 2));
  }
  return s;
}

bool survives_limb_rebuild(const Scalar& s) {
  auto rebuilt = t8_to_scalar(scalar_to_t8(s));
  return rebuilt && *rebuilt == s;
}

}  // namespace quillory::chain::cheetah
