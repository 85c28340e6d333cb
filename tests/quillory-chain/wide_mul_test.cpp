/*
 * Checks mul_wide_by_halves against the native u128 product, and gl::reduce_halves against u128
 * modulo kP. Inputs are edge values where carries are likely, a reproducible random set, and
 * operands just below p.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/u128.hpp"

namespace quillory::chain {
namespace {

// Values where a carry between the 32-bit partial products or the reduction is most likely.
std::vector<uint64_t> edge_values() {
  return {0,
          1,
          2,
          0xFFFFFFFFULL,
          0x100000000ULL,
          0x100000001ULL,
          0x7FFFFFFFFFFFFFFFULL,
          0x8000000000000000ULL,
          gl::kP - 2,
          gl::kP - 1,
          gl::kP,
          gl::kP + 1,
          0xFFFFFFFFFFFFFFFEULL,
          0xFFFFFFFFFFFFFFFFULL};
}

std::vector<uint64_t> random_values(size_t count) {
  // A fixed seed makes every run draw the same values, so a failing pair can be reproduced.
  std::mt19937_64 rng(20261216);
  std::vector<uint64_t> values(count);
  for (uint64_t& v : values) v = rng();
  return values;
}

void expect_halves_product_matches(uint64_t a, uint64_t b) {
  const u128 expected = static_cast<u128>(a) * b;
  const WideProduct product = mul_wide_by_halves(a, b);
  EXPECT_EQ(product.lo, static_cast<uint64_t>(expected)) << a << " * " << b;
  EXPECT_EQ(product.hi, static_cast<uint64_t>(expected >> 64)) << a << " * " << b;
  // Reduction is compared only when gl::based holds for both operands. The wide product itself is
  // checked for every pair.
  if (gl::based(a) && gl::based(b)) {
    EXPECT_EQ(gl::reduce_halves(product.lo, product.hi), static_cast<uint64_t>(expected % gl::kP))
        << a << " * " << b;
  }
}

TEST(WideMultiply, ByHalvesMatchesTheNativeProduct) {
  std::vector<uint64_t> values = edge_values();
  const std::vector<uint64_t> more = random_values(200);
  values.insert(values.end(), more.begin(), more.end());
  // 14 edge values plus 200 random ones give 214 × 214 = 45,796 ordered pairs.
  for (uint64_t a : values) {
    for (uint64_t b : values) expect_halves_product_matches(a, b);
  }
}

TEST(WideMultiply, ProductsNearPSquaredReduceCanonically) {
  const std::vector<uint64_t> random = random_values(64);
  // i and j from 1 to 64 give operands from kP - 64 to kP - 1, whose products lie just below p
  // squared.
  for (uint64_t i = 1; i <= 64; ++i) {
    for (uint64_t j = 1; j <= 64; ++j) {
      expect_halves_product_matches(gl::kP - i, gl::kP - j);
      // Mixing a top value with a random one covers products across the whole range below p^2.
      expect_halves_product_matches(gl::kP - i, random[j - 1] % gl::kP);
    }
  }
}

TEST(WideMultiply, ReductionOfTwoHalvesMatchesModulo) {
  std::vector<uint64_t> values = edge_values();
  const std::vector<uint64_t> more = random_values(100);
  values.insert(values.end(), more.begin(), more.end());
  // Any 128-bit value is reduced, including a hi word at or above kP: 114 × 114 pairs in all.
  for (uint64_t lo : values) {
    for (uint64_t hi : values) {
      const u128 n = (static_cast<u128>(hi) << 64) | lo;
      EXPECT_EQ(gl::reduce_halves(lo, hi), static_cast<uint64_t>(n % gl::kP)) << hi << ":" << lo;
    }
  }
}

}  // namespace
}  // namespace quillory::chain
