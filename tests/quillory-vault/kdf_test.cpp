/*
 * Tests Argon2 parameter checks and key-encryption-key derivation: validate_kdf checks a KDFExtern
 * record and reports which rule failed, and derive_kek turns a password, a salt span and those
 * parameters into a 32-byte key.
 */
#include "quillory/vault/kdf.hpp"

#include <gtest/gtest.h>

namespace quillory::vault {
namespace {

// Builds a record with an empty salt string; only type, m, t and p vary in these tests.
KDFExtern kdf(std::uint64_t m, std::uint64_t t, std::uint64_t p, KdfType type = KdfType::Argon2id) {
  return {type, "", m, t, p};
}

TEST(KdfParameters, EveryRuleHasItsMessage) {
  constexpr std::uint64_t k2to32 = 1ull << 32;
  // m, t and p must each fit in 32 bits. Then m must be at least 8 per lane (7 fails with one
  // lane, 15 with two), t and p at least 1, and p below 2^24.
  const std::pair<KDFExtern, const char*> cases[] = {
      {kdf(131072, 3, 1, KdfType::Argon2d), "unsupported KDF type"},
      {kdf(k2to32, 3, 1), "argon2 mem cost is too large"},
      {kdf(131072, k2to32, 1), "argon2 time cost is too large"},
      {kdf(131072, 3, k2to32), "argon2 lanes count is too large"},
      {kdf(7, 1, 1), "argon2 params: memory cost is too small"},
      {kdf(15, 1, 2), "argon2 params: memory cost is too small"},
      {kdf(131072, 0, 1), "argon2 params: time cost is too small"},
      {kdf(131072, 3, 0), "argon2 params: not enough threads"},
      {kdf(0xFFFFFFFF, 3, 0x1000000), "argon2 params: too many threads"},
  };
  for (const auto& [params, message] : cases) {
    auto checked = validate_kdf(params);
    ASSERT_FALSE(checked.ok()) << message;
    EXPECT_EQ(checked.message(), message);
  }
}

TEST(KdfParameters, BoundaryValuesPass) {
  // The smallest accepted values, and the largest, with every field at its 32-bit ceiling except
  // lanes at 2^24 - 1.
  for (const auto& params : {kdf(8, 1, 1), kdf(16, 1, 2), kdf(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFF)}) {
    EXPECT_TRUE(validate_kdf(params).ok());
  }
}

// Writes each byte as two lowercase hex digits, high nibble first.
std::string hex(const SecretBytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const auto byte : bytes.view()) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// The reference implementation's published Argon2id v0x13 vector (t=2, 64 MiB, one lane).
TEST(KdfDerivation, MatchesTheReferenceVector) {
  const std::string salt = "somesalt";
  KDFExtern params = kdf(65536, 2, 1);
  auto kek = derive_kek(SecretString("password"),
                        {reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()}, params);
  ASSERT_TRUE(kek.ok()) << kek.message();
  EXPECT_EQ(hex(*kek), "09316115d5cf24ed5a15a31a3ba326e5cf32edc24702987c02b6566f61913cf7");
}

TEST(KdfDerivation, UsesTheRecordsParametersAndTheWholeSalt) {
  const SecretString password("pw");
  std::vector<std::uint8_t> salt(kSaltBytes, 7);
  // Changing t, p, or the last salt byte must each change the key; m of 64 with two lanes still
  // meets the 8-per-lane minimum.
  auto a = derive_kek(password, salt, kdf(64, 1, 1));
  auto b = derive_kek(password, salt, kdf(64, 2, 1));
  auto c = derive_kek(password, salt, kdf(64, 1, 2));
  salt.back() = 8;  // beyond the 16 bytes a fixed-salt API would read
  auto d = derive_kek(password, salt, kdf(64, 1, 1));
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok());
  EXPECT_EQ(a->size(), 32u);
  const auto same = [](const SecretBytes& x, const SecretBytes& y) {
    return std::equal(x.view().begin(), x.view().end(), y.view().begin());
  };
  EXPECT_FALSE(same(*a, *b));
  EXPECT_FALSE(same(*a, *c));
  EXPECT_FALSE(same(*a, *d));
}

}  // namespace
}  // namespace quillory::vault
