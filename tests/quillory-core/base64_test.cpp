/*
 * Tests the core base64 codec. Known vectors must round-trip, and decoding must accept only the
 * canonical spelling, with an exact message naming each kind of refusal.
 */
#include "quillory/base64.hpp"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Copies each char into a byte, with no text encoding applied.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // Inputs of 0 to 6 bytes cover every padding count, and "\xff\xfe" exercises the '/' symbol.
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xff\xfe", "//4="}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64_encode(bytes(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded;
    EXPECT_EQ(*decoded, bytes(plain));
  }
}

TEST(Base64, RefusesEverySpellingButTheCanonicalOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zg", "invalid length"},                       // padding left out
      {"Zm9vY", "invalid length"},                    //
      {"Zh==", "invalid last symbol 104, offset 1"},  // unused bits set
      {"Zm9=", "invalid last symbol 57, offset 2"},   //
      {"Z===", "invalid padding"},                    // too much padding
      {"Zg=a", "invalid padding"},                    // padding inside
      {"Zm 9", "invalid symbol 32, offset 2"},        // white space
      {"Zm-9", "invalid symbol 45, offset 2"},        // URL-safe alphabet
  };
  // Symbol errors give the character code and its offset: 104 is 'h', 57 is '9', 32 is a space and
  // 45 is '-'. The URL-safe '-' is therefore not accepted.
  for (const auto& [text, reason] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_EQ(decoded.message(), reason) << text;
  }
}

}  // namespace
}  // namespace quillory
