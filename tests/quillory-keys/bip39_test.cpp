/*
 * Tests the BIP-39 module. The word list is checked by a SHA-256 of its newline-joined words.
 * Entropy vectors are converted to phrases and parsed back, and seeds are derived with and without
 * a passphrase. Parsing must normalise white space, and each parse failure has an exact message.
 */
#include "quillory/keys/bip39.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quillory/keys/sha2.hpp"
#include "test_util.hpp"

namespace quillory::keys {
namespace {

using test::as_bytes;
using test::from_hex;
using test::to_hex;

constexpr const char* kPhraseV1 =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";

TEST(Bip39, WordListIsThePublishedOne) {
  std::string text;
  // Every word, the last included, is followed by '\n' before hashing, so any change to a word or
  // to their order changes the digest.
  for (auto word : bip39_english()) text.append(word).push_back('\n');
  EXPECT_EQ(to_hex(sha256(as_bytes(text))),
            "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

TEST(Bip39, EntropyToMnemonicVectors) {
  struct Case {
    const char* entropy;
    const char* phrase;
  };
  const Case cases[] = {
      {"00000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "legal winner thank year wave sausage worth useful legal winner thank year wave sausage "
       "worth useful legal winner thank year wave sausage worth title"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo "
       "zoo "
       "vote"},
  };
  for (const auto& c : cases) {
    // 16 bytes of entropy give 12 words and 32 bytes give 24.
    auto mnemonic = mnemonic_from_entropy(from_hex(c.entropy));
    ASSERT_TRUE(mnemonic.ok()) << mnemonic.message();
    EXPECT_EQ(mnemonic->sentence.str(), c.phrase);
    auto parsed = parse_mnemonic(c.phrase);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed->sentence.str(), c.phrase);
  }
  // 17 bytes are 136 bits, a multiple of 8 but not of 32, and the message reports the bit count.
  auto bad = mnemonic_from_entropy(from_hex("0000000000000000000000000000000000"));
  EXPECT_EQ(bad.message(),
            "entropy was not between 128-256 bits or not a multiple of 32 bits: 136 bits");
}

TEST(Bip39, SeedMatchesPublishedVectors) {
  auto trezor = parse_mnemonic(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about");
  ASSERT_TRUE(trezor.ok());
  EXPECT_EQ(to_hex(mnemonic_to_seed(*trezor, "TREZOR").view()),
            "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1"
            "e1c92f2cf141630c7a3c4ab7c81b2f001698e7463b04");
  auto v1 = parse_mnemonic(kPhraseV1);
  ASSERT_TRUE(v1.ok());
  // No passphrase argument is passed here, unlike the call above.
  EXPECT_EQ(to_hex(mnemonic_to_seed(*v1).view()),
            "8f138e2c39fdf859ff2bd0170df71ade944c83320c4775c3504e7588f8f6435f00a7fdc8712442f74632"
            "007bcc897016d174ec9598d4aee1bc5bf0a22215046b");
}

TEST(Bip39, ParsingNormalisesWhiteSpace) {
  std::string messy = "\n  " + std::string(kPhraseV1) + " \t\n";
  for (auto& c : messy) {
    // Turns every space at an index divisible by 5 into a tab. Together with the leading and
    // trailing white space, this mixes separators. Parsing still gives the single-spaced phrase
    // and 24 words.
    if (c == ' ' && (&c - messy.data()) % 5 == 0) c = '\t';
  }
  auto parsed = parse_mnemonic(messy);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(parsed->sentence.str(), kPhraseV1);
  EXPECT_EQ(parsed->word_count, 24u);
}

TEST(Bip39, ParsingFailures) {
  std::string upper = kPhraseV1;
  // The upper-cased phrase is refused at its first word, so word matching is case-sensitive. Word
  // positions are counted from 0, so "sing", the third word, is reported as word 2.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string unknown_third = kPhraseV1;
  unknown_third.replace(unknown_third.find("sing"), 4, "sang");
  std::string bad_checksum = kPhraseV1;
  // Replacing the last word with another valid word leaves every word known but breaks the
  // checksum.
  bad_checksum.replace(bad_checksum.rfind("confirm"), 7, "abandon");
  // Dropping the last word leaves 23. "zpubabc" is refused on its count of 1 rather than as an
  // unknown word, so the count is checked first.
  std::string words23 = std::string(kPhraseV1).substr(0, std::string(kPhraseV1).rfind(' '));
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {upper, "mnemonic contains an unknown word (word 0)"},
      {unknown_third, "mnemonic contains an unknown word (word 2)"},
      {bad_checksum, "the mnemonic has an invalid checksum"},
      {words23, "mnemonic has an invalid word count: 23. Word count must be 12, 15, 18, 21, or 24"},
      {"zpubabc",
       "mnemonic has an invalid word count: 1. Word count must be 12, 15, 18, 21, or 24"},
      {"", "mnemonic has an invalid word count: 0. Word count must be 12, 15, 18, 21, or 24"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_mnemonic(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.message(), c.message);
  }
}

}  // namespace
}  // namespace quillory::keys
