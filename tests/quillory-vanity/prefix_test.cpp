/*
 * Checks how a vanity prefix becomes per-position masks of accepted base58 digits, how an address
 * is tested against those masks, and how the expected number of attempts is estimated.
 * compile_prefix returns a result whose ok() and message() report a refusal. The masks it yields
 * are read both by allows() and by address_matches, so the word layout checked here is also what
 * matching relies on.
 */
#include "quillory/vanity/prefix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillory::vanity {
namespace {

// Lists, in alphabet order, each base58 character whose digit the masks allow at one position, so
// a case can compare the accepted set as a single string; 58 is the alphabet's size.
std::string accepted_characters(const PrefixMasks& masks, std::size_t position) {
  std::string out;
  for (int d = 0; d < 58; ++d)
    if (masks.allows(position, d)) out.push_back(kBase58Alphabet[d]);
  return out;
}

TEST(Prefix, EachPositionAcceptsTheCharactersOfItsMode) {
  struct Case {
    std::string prefix;
    bool insensitive;
    std::size_t position;
    std::string accepted;
  };
  // Exact mode accepts only the character itself, while insensitive mode adds look-alikes, and the
  // sets are not symmetric: '1' accepts 1, L and i, but 'i' accepts only 1 and i; '0', 'O' and 'o'
  // all reduce to 'o'.
  const Case cases[] = {
      {"nock", false, 0, "n"}, {"N0CK", true, 0, "Nn"}, {"N0CK", true, 1, "o"},
      {"1", true, 0, "1Li"},   {"i", true, 0, "1i"},    {"L", true, 0, "1L"},
      {"o", true, 0, "o"},     {"O", true, 0, "o"},     {"0", true, 0, "o"},
      {"a", true, 0, "4Aa"},   {"4", true, 0, "4Aa"},   {"A", false, 0, "A"},
      {"z", true, 0, "2Zz"},   {"b", true, 0, "8Bb"},   {"1", false, 0, "1"},
  };
  for (const auto& c : cases) {
    auto masks = compile_prefix(c.prefix, c.insensitive);
    ASSERT_TRUE(masks.ok()) << c.prefix;
    EXPECT_EQ(accepted_characters(*masks, c.position), c.accepted)
        << c.prefix << (c.insensitive ? " insensitive" : " exact") << " at " << c.position;
  }
}

TEST(Prefix, MasksAreTwoWordsPerPositionAndZeroPastThePrefix) {
  auto masks = compile_prefix("z2", false);
  ASSERT_TRUE(masks.ok());
  EXPECT_EQ(masks->length, 2u);
  EXPECT_EQ(masks->words[0], 0u);  // 'z' is digit 57
  // Digit d sets bit d % 32 of word 2·position + d / 32, so digit 57 lands as bit 25 in the high
  // word of position 0.
  EXPECT_EQ(masks->words[1], 1u << (57 - 32));
  EXPECT_EQ(masks->words[2], 1u << 1);  // '2' is digit 1
  EXPECT_EQ(masks->words[3], 0u);
  // Every word after the prefix's own positions must be zero, whatever the fixed size of the words
  // array.
  for (std::size_t i = 4; i < masks->words.size(); ++i) EXPECT_EQ(masks->words[i], 0u);
}

TEST(Prefix, RefusesEmptyLongAndImpossiblePrefixes) {
  struct Case {
    std::string prefix;
    bool insensitive;
    std::string_view message;
  };
  // The length must be 1 to 55 characters; 56 is refused while 55 passes below. A character
  // outside the alphabet ('0', 'I', 'l', '-', or non-ASCII bytes) makes the prefix impossible;
  // exact mode refuses it even where insensitive mode would fold it.
  const Case cases[] = {
      {"", false, kPrefixLengthMessage},
      {std::string(56, '2'), false, kPrefixLengthMessage},
      {"n0ck", false, kPrefixImpossibleMessage},
      {"Il", false, kPrefixImpossibleMessage},
      {"ab-", true, kPrefixImpossibleMessage},
      {"\xc3\xa9", true, kPrefixImpossibleMessage},
  };
  for (const auto& c : cases) {
    auto masks = compile_prefix(c.prefix, c.insensitive);
    ASSERT_FALSE(masks.ok()) << c.prefix;
    EXPECT_EQ(masks.message(), c.message) << c.prefix;
  }
  EXPECT_TRUE(compile_prefix(std::string(55, '2'), false).ok());
}

TEST(Prefix, AddressesMatchOnTheirLeadingDigitsOnly) {
  auto exact = compile_prefix("9ph", false);
  auto loose = compile_prefix("9PH", true);
  ASSERT_TRUE(exact.ok() && loose.ok());
  const std::string address = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
  EXPECT_TRUE(address_matches(*exact, address));
  EXPECT_TRUE(address_matches(*loose, address));
  // Matching is case-sensitive through the masks and anchored at the first character: 'ph' rejects
  // 'pH', and a leading extra character fails too.
  EXPECT_FALSE(address_matches(*exact, "9pH" + address.substr(3)));
  EXPECT_FALSE(address_matches(*exact, "9p"));  // shorter than the prefix
  EXPECT_FALSE(address_matches(*exact, "x9ph"));
}

TEST(Prefix, ExpectedAttemptsFollowTheDistributionOfAddressValues) {
  struct Case {
    std::string prefix;
    double expected;
  };
  // The figures are not powers of 58: a leading '2' costs 12.5 attempts, 'D' 17.2, and 'E' or 'z'
  // 725, so the estimate weighs how often each leading digit occurs among address values; each
  // result must fall within 1% of its figure.
  const Case cases[] = {{"2", 12.5}, {"D", 17.2}, {"E", 725}, {"z", 725}, {"nock", 1.41e8}};
  for (const auto& c : cases) {
    auto attempts = expected_vanity_attempts(c.prefix, false);
    ASSERT_TRUE(attempts.has_value()) << c.prefix;
    EXPECT_NEAR(*attempts / c.expected, 1.0, 0.01) << c.prefix << " gave " << *attempts;
  }
  // '12', empty or all-space text, and '0' give no estimate, while surrounding spaces do not block
  // one; insensitive mode, accepting more characters per position, must need fewer attempts.
  EXPECT_FALSE(expected_vanity_attempts("12", false).has_value());
  EXPECT_FALSE(expected_vanity_attempts("", false).has_value());
  EXPECT_FALSE(expected_vanity_attempts("  ", false).has_value());
  EXPECT_FALSE(expected_vanity_attempts("0", false).has_value());
  EXPECT_TRUE(expected_vanity_attempts(" nock ", false).has_value());
  EXPECT_LT(*expected_vanity_attempts("nock", true), *expected_vanity_attempts("nock", false));
}

}  // namespace
}  // namespace quillory::vanity
