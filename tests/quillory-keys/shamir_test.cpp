/*
 * Tests Shamir sharing of a 64-byte coil over GF(256): gf_mul and gf_inverse, shamir_split_coil
 * and split_coil, shamir_combine_shares, the byte layout of a share and the error messages.
 * Randomness is passed in as bytes from random_of, so shares are deterministic, and k needs 64 *
 * (k - 1) of them. The shamir_ wrappers prefix errors with "split failed:" or "combine failed:",
 * while split_coil reports a bare name such as "Rng".
 */
#include "quillory/keys/shamir.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "quillory/base58.hpp"
#include "test_util.hpp"

namespace quillory::keys::shamir {
namespace {

// A deterministic coil pattern. Byte arithmetic wraps modulo 256, so different seeds give
// different coils.
std::vector<std::uint8_t> coil_of(std::uint8_t seed) {
  std::vector<std::uint8_t> coil(kCoilSize);
  for (std::size_t i = 0; i < coil.size(); ++i)
    coil[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
  return coil;
}

std::vector<std::uint8_t> random_of(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 3));
  return bytes;
}

// Returns an empty vector on failure, so a comparison with a coil fails visibly instead of reading
// an error value.
std::vector<std::uint8_t> combined(const std::vector<std::string>& texts) {
  auto coil = shamir_combine_shares(texts);
  if (!coil.ok()) return {};
  return {coil->view().begin(), coil->view().end()};
}

TEST(Shamir, FieldArithmetic) {
  EXPECT_EQ(gf_mul(0x57, 0x83), 0xc1);  // the AES specification's example
  EXPECT_EQ(gf_mul(0x57, 0x13), 0xfe);
  // Every nonzero element times its inverse gives 1. Zero is left out because it has no inverse.
  for (int a = 1; a < 256; ++a) {
    EXPECT_EQ(gf_mul(static_cast<std::uint8_t>(a), gf_inverse(static_cast<std::uint8_t>(a))), 1)
        << a;
  }
}

TEST(Shamir, AnyKOfNRestores) {
  // The cases include k = n = 16 and n = 16, the largest n that splits, since 17 is rejected in
  // SplitFailures.
  for (auto [k, n] : {std::pair{2, 3}, std::pair{3, 5}, std::pair{16, 16}, std::pair{2, 16}}) {
    auto coil = coil_of(static_cast<std::uint8_t>(k * n));
    // k - 1 random coefficients per coil byte, 64 bytes each.
    auto shares = shamir_split_coil(coil, k, n, random_of(64 * (k - 1), 5));
    ASSERT_TRUE(shares.ok()) << shares.message();
    ASSERT_EQ(shares->size(), static_cast<std::size_t>(n));
    // Every window of k consecutive shares (wrapping), and all n together.
    for (int start = 0; start < n; ++start) {
      std::vector<std::string> subset;
      // Windows wrap around. For k = 3 and n = 5, start 4 takes shares 4, 0 and 1.
      for (int i = 0; i < k; ++i) subset.push_back((*shares)[(start + i) % n]);
      EXPECT_EQ(combined(subset), coil) << k << " of " << n << " from " << start;
    }
    EXPECT_EQ(combined(*shares), coil);
  }
}

TEST(Shamir, ShareLayout) {
  auto coil = coil_of(1);
  auto shares = split_coil(coil, 2, 3, random_of(64, 9));
  ASSERT_TRUE(shares.ok());
  // The second share's text decodes to kShareSize bytes. Its header reads 1, 2, 3, 2 for k = 2 and
  // n = 3, and the coil-dependent bytes start at offset 8.
  auto bytes = quillory::base58_decode((*shares)[1]);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), kShareSize);
  EXPECT_EQ((*bytes)[0], 1);
  EXPECT_EQ((*bytes)[1], 2);
  EXPECT_EQ((*bytes)[2], 3);
  EXPECT_EQ((*bytes)[3], 2);
  // k = 2: f_j(x) = coil[j] + r[j]·x, so share 2 holds coil[j] ^ (r[j]·2).
  auto random = random_of(64, 9);
  for (std::size_t j = 0; j < kCoilSize; ++j) {
    // Addition in GF(256) is XOR.
    EXPECT_EQ((*bytes)[8 + j], coil[j] ^ gf_mul(random[j], 2)) << j;
  }
}

TEST(Shamir, CombineFailures) {
  auto shares = *shamir_split_coil(coil_of(1), 2, 3, random_of(64, 1));
  auto other = *shamir_split_coil(coil_of(2), 2, 3, random_of(64, 2));
  std::string altered = shares[0];
  // Changing one character of a share makes it fail to decode as a share.
  altered[10] = altered[10] == 'a' ? 'b' : 'a';
  struct Case {
    std::vector<std::string> texts;
    const char* message;
  };
  const Case cases[] = {
      {{}, "combine failed: NotEnough"},
      {{shares[0]}, "combine failed: NotEnough"},
      {{shares[0], shares[0]}, "combine failed: DuplicateShare"},
      {{shares[0], other[1]}, "combine failed: Mismatch"},
      {{altered, shares[1]}, "combine failed: Share"},
      {{"0OIl", shares[1]}, "combine failed: Share"},
  };
  for (const auto& c : cases) {
    auto coil = shamir_combine_shares(c.texts);
    ASSERT_FALSE(coil.ok());
    EXPECT_EQ(coil.message(), c.message);
  }
  // White space around a share is accepted.
  EXPECT_EQ(combined({" \n" + shares[2] + "\n", shares[0]}), coil_of(1));
}

TEST(Shamir, SplitFailures) {
  auto coil = coil_of(3);
  auto random = random_of(64 * 16, 3);
  // The cases reject k = 1, n = 17 and k greater than n.
  EXPECT_EQ(shamir_split_coil(coil, 1, 3, random).message(), "split failed: BadParams");
  EXPECT_EQ(shamir_split_coil(coil, 2, 17, random).message(), "split failed: BadParams");
  EXPECT_EQ(shamir_split_coil(coil, 4, 3, random).message(), "split failed: BadParams");
  EXPECT_EQ(shamir_split_coil(std::span(coil).first(63), 2, 3, random).message(),
            "coil must be 64 bytes");
  // For k = 3 the split needs 64 * 2 = 128 random bytes.
  EXPECT_EQ(shamir_split_coil(coil, 3, 5, std::span(random).first(127)).message(),
            "need 128 random bytes for k=3");
  // split_coil reports the same shortage as "Rng".
  EXPECT_EQ(split_coil(coil, 3, 5, std::span(random).first(127)).message(), "Rng");
}

}  // namespace
}  // namespace quillory::keys::shamir
