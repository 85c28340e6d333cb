#pragma once

#include <array>
#include <cstdint>

#include "quillory/chain/goldilocks.hpp"

// The sextic extension F(p^6) = F(p)[u] / (u^6 - 7) over the Goldilocks field, the coordinate
// field of the Cheetah curve. Elements hold six canonical belts, the coefficients of 1..u^5.
namespace quillory::chain::cheetah {

struct F6 {
  std::array<uint64_t, 6> c{};
  bool operator==(const F6&) const = default;

  static constexpr F6 zero() { return {}; }
  static constexpr F6 one() { return {{1, 0, 0, 0, 0, 0}}; }
  static constexpr F6 belt(uint64_t v) { return {{v, 0, 0, 0, 0, 0}}; }
  bool is_zero() const { return (c[0] | c[1] | c[2] | c[3] | c[4] | c[5]) == 0; }
};

inline F6 operator+(const F6& a, const F6& b) {
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = gl::add(a.c[i], b.c[i]);
  return r;
}

inline F6 operator-(const F6& a, const F6& b) {
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = gl::sub(a.c[i], b.c[i]);
  return r;
}

inline F6 operator-(const F6& a) {
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = gl::neg(a.c[i]);
  return r;
}

inline F6 scale(const F6& a, uint64_t belt) {
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = gl::mul(a.c[i], belt);
  return r;
}

inline F6 twice(const F6& a) { return a + a; }

namespace detail {

// Sum of up to six 128-bit products, then reduced: 2^128 = -2^32 (mod p).
struct Acc192 {
  u128 low = 0;
  uint64_t carries = 0;
  void add(u128 product) {
    low += product;
    carries += low < product ? 1 : 0;
  }
  uint64_t reduce() const { return gl::sub(gl::reduce128(low), carries << 32); }
};

}  // namespace detail

// Schoolbook product with the u^6 = 7 fold applied to the multiplier: coefficient k collects
// a_i·b_(k-i) for i <= k and a_i·7·b_(k-i+6) for i > k.
inline F6 operator*(const F6& a, const F6& b) {
  std::array<uint64_t, 6> b7;
  for (int i = 0; i < 6; ++i) b7[i] = gl::mul(b.c[i], 7);
  F6 r;
  for (int k = 0; k < 6; ++k) {
    detail::Acc192 acc;
    for (int i = 0; i <= k; ++i) acc.add(mul_u128(a.c[i], b.c[k - i]));
    for (int i = k + 1; i < 6; ++i) acc.add(mul_u128(a.c[i], b7[k - i + 6]));
    r.c[k] = acc.reduce();
  }
  return r;
}

// 21 products instead of 36: each cross term once with a doubled factor, and the u^6 = 7 fold
// applied to the factor (7·a_i on the diagonal, 14·a_i off it).
inline F6 square(const F6& a) {
  std::array<uint64_t, 6> a2, a7, a14;
  for (int i = 0; i < 6; ++i) {
    a2[i] = gl::add(a.c[i], a.c[i]);
    a7[i] = gl::mul(a.c[i], 7);
    a14[i] = gl::add(a7[i], a7[i]);
  }
  F6 r;
  for (int k = 0; k < 6; ++k) {
    detail::Acc192 acc;
    for (int i = 0; 2 * i <= k; ++i) {
      int j = k - i;
      acc.add(mul_u128(i == j ? a.c[i] : a2[i], a.c[j]));
    }
    for (int i = k + 1; 2 * i <= k + 6; ++i) {
      int j = k + 6 - i;
      acc.add(mul_u128(i == j ? a7[i] : a14[i], a.c[j]));
    }
    r.c[k] = acc.reduce();
  }
  return r;
}

// The inverse through the norm: a^-1 = (a^p · a^p^2 ··· a^p^5) / N(a), where the conjugates are
// cheap coefficient scalings and N(a) lies in the base field. The inverse of zero is zero.
F6 inverse(const F6& a);

inline F6 operator/(const F6& a, const F6& b) { return a * inverse(b); }

// r = cond ? b : a without a branch on cond (0 or 1).
inline F6 select(uint64_t cond, const F6& a, const F6& b) {
  uint64_t mask = 0 - cond;
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = a.c[i] ^ ((a.c[i] ^ b.c[i]) & mask);
  return r;
}

}  // namespace quillory::chain::cheetah
