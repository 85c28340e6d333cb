/*
 * Tests SecretBytes moving, wiping and appending. It also tests Result and Status, where
 * QUILLORY_TRY passes a failure up, and checks the release version text.
 */
#include "quillory/secret.hpp"

#include <gtest/gtest.h>

#include "quillory/result.hpp"
#include "quillory/version.hpp"

namespace quillory {
namespace {

TEST(SecretBytes, MoveLeavesSourceEmptyAndWipeClears) {
  SecretBytes key(32);
  key[0] = 7;
  SecretBytes moved = std::move(key);
  // A moved-from SecretBytes reports empty, so the key bytes exist only in the destination.
  EXPECT_TRUE(key.empty());  // NOLINT(bugprone-use-after-move)
  ASSERT_EQ(moved.size(), 32u);
  EXPECT_EQ(moved[0], 7);
  moved.wipe();
  EXPECT_TRUE(moved.empty());
}

TEST(SecretBytes, AppendKeepsContents) {
  const std::uint8_t a[] = {1, 2};
  const std::uint8_t b[] = {3};
  SecretBytes bytes(a, 2);
  bytes.append(b);
  ASSERT_EQ(bytes.size(), 3u);
  EXPECT_EQ(bytes[2], 3);
}

Result<int> half(int n) {
  if (n % 2 != 0) return fail("odd");
  return n / 2;
}

Status quarter(int n) {
  // QUILLORY_TRY returns the failure at once. quarter(6) passes half(6) = 3 but fails on half(3)
  // with "odd", while quarter(8) passes both halvings.
  QUILLORY_TRY(half(n));
  QUILLORY_TRY(half(n / 2));
  return {};
}

TEST(Result, CarriesValueOrMessage) {
  EXPECT_EQ(*half(8), 4);
  EXPECT_EQ(half(3).message(), "odd");
  EXPECT_TRUE(quarter(8).ok());
  EXPECT_EQ(quarter(6).message(), "odd");
}

TEST(Version, MatchesRelease) { EXPECT_STREQ(version(), "1.3.1"); }

}  // namespace
}  // namespace quillory
