#pragma once

#include <cstdint>

#include "quillory/chain/u128.hpp"

// Arithmetic in the Goldilocks field, p = 2^64 - 2^32 + 1. Every function takes canonical
// values (below p) and returns canonical values.
namespace quillory::chain::gl {

inline constexpr uint64_t kP = 0xFFFFFFFF00000001ULL;
inline constexpr uint64_t kEpsilon = 0xFFFFFFFFULL;  // 2^64 mod p, also 1 in Montgomery form
inline constexpr uint64_t kRInverse = 0xFFFFFFFE00000001ULL;  // 2^-64 mod p (= 2^128 mod p)

inline constexpr bool based(uint64_t a) { return a < kP; }

inline constexpr uint64_t add(uint64_t a, uint64_t b) {
  const uint64_t s = a + b;
  // On carry the true sum is s + 2^64, and 2^64 = epsilon (mod p).
  if (s < a) {
    const uint64_t t = s + kEpsilon;
    return t >= kP ? t - kP : t;
  }
  return s >= kP ? s - kP : s;
}

inline constexpr uint64_t sub(uint64_t a, uint64_t b) { return a >= b ? a - b : a + (kP - b); }

inline constexpr uint64_t neg(uint64_t a) { return a == 0 ? 0 : kP - a; }

// hi * 2^64 + lo mod p, using 2^64 = 2^32 - 1 and 2^96 = -1 (mod p).
inline constexpr uint64_t reduce_halves(uint64_t lo, uint64_t hi) {
  const uint64_t mid = hi & 0xFFFFFFFFULL;
  const uint64_t top = hi >> 32;
  uint64_t t = lo >= top ? lo - top : lo + (kP - top);
  const uint64_t m = mid * kEpsilon;
  uint64_t u = t + m;
  if (u < t) u += kEpsilon;  // carry out of 64 bits: subtract p once (2^64 - p = epsilon)
  return u >= kP ? u - kP : u;
}

// n mod p for any n < 2^128.
inline constexpr uint64_t reduce128(u128 n) {
  return reduce_halves(static_cast<uint64_t>(n), static_cast<uint64_t>(n >> 64));
}

inline constexpr uint64_t mul(uint64_t a, uint64_t b) {
  const WideProduct product = mul_wide(a, b);
  return reduce_halves(product.lo, product.hi);
}

inline constexpr uint64_t square(uint64_t a) { return mul(a, a); }

inline constexpr uint64_t pow(uint64_t base, uint64_t exponent) {
  uint64_t result = 1;
  while (exponent != 0) {
    if (exponent & 1) result = mul(result, base);
    base = square(base);
    exponent >>= 1;
  }
  return result;
}

// Multiplicative inverse; the inverse of 0 is 0.
inline constexpr uint64_t inv(uint64_t a) { return pow(a, kP - 2); }

// Montgomery form with radix R = 2^64, as the chain's Tip5 keeps its state.
inline constexpr uint64_t montify(uint64_t a) { return mul(a, kEpsilon); }
inline constexpr uint64_t from_montgomery(uint64_t a) { return mul(a, kRInverse); }

}  // namespace quillory::chain::gl
