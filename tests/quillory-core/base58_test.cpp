/*
 * Parameterised round trips through base58_encode, base58_decode and base58_decode_secret, with
 * the secret's bytes compared through its view. Leading zeros, the empty input and a 32-byte
 * all-ones value are covered. A second test checks that characters outside the alphabet are
 * refused by both decoders.
 */
#include "quillory/base58.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::keys {
namespace {

struct Case {
  std::vector<std::uint8_t> bytes;
  std::string text;
};

class Base58 : public ::testing::TestWithParam<Case> {};

TEST_P(Base58, EncodesAndBothDecodersGiveTheBytesBack) {
  const Case& c = GetParam();
  EXPECT_EQ(base58_encode(c.bytes), c.text);
  EXPECT_EQ(base58_decode(c.text), c.bytes);
  auto secret = base58_decode_secret(c.text);
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(secret->view().begin(), secret->view().end()), c.bytes);
}

// Each leading zero byte becomes one '1', so {0, 0, 1} gives "112" and the empty input gives empty
// text.
INSTANTIATE_TEST_SUITE_P(Values, Base58,
                         ::testing::Values(Case{{}, ""}, Case{{0}, "1"}, Case{{0, 0, 1}, "112"},
                                           Case{{0xff}, "5Q"},
                                           Case{{1, 2, 3, 4, 5, 6, 7, 8, 9}, "kA3B2yGe2z4"},
                                           Case{std::vector<std::uint8_t>(32, 0xff),
                                                "JEKNVnkbo3jma5nREBBJCDoXFVeKkD56V3xKrvRmWxFG"}));

TEST(Base58, LettersOutsideTheAlphabetAreRefused) {
  // The first four are excluded from the alphabet, then '+' and a non-ASCII two-byte sequence. All
  // are refused by both decoders.
  for (const char* text : {"0", "O", "I", "l", "abc+", "1\xc3\xa9"}) {
    EXPECT_FALSE(base58_decode(text).has_value()) << text;
    EXPECT_FALSE(base58_decode_secret(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace quillory::keys
