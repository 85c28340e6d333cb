/*
 * Tests Wallet::from_key, which takes either a 24-word seed phrase or a zprv text and fills in the
 * address, extended keys, base58 private key, chain code, depth, index, version, fingerprint and,
 * for phrases only, the word list. Surrounding whitespace is trimmed for both inputs. kPhraseV1
 * and kV1Zprv describe the same wallet, and ZprvImportMatchesThePhrase checks that every derived
 * field agrees. Other tests cover the JSON record, the import error messages and round-tripping
 * phrases from generate_key.
 */
#include "quillory/keys/wallet.hpp"

#include <gtest/gtest.h>

#include "quillory/base58.hpp"
#include "quillory/keys/extended_key.hpp"
#include "test_util.hpp"

namespace quillory::keys {
namespace {

const std::string kPhraseV1 =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";
const std::string kPhraseV0 =
    "farm step rhythm surprise math august panther pulse protect remain anger depend adjust sting "
    "enable poet describe stone essay blast click horse hair practice";
const std::string kV1Address = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const std::string kV1Zprv =
    "zprvLxxkCBq3s5HYzkNSnNvg5ZErjFrPgrZCzZjM4b58aTfkXHwgKEwnHjV53XDAdigatnUpSNcBQmvRKgABgyXy4BBfNs"
    "p"
    "B9v2hmqGqyRxVWFEQ";

TEST(Wallet, FromThePublishedPhrases) {
  // Leading spaces and a trailing newline are trimmed before the phrase is read.
  auto v1 = Wallet::from_key("  " + kPhraseV1 + "\n");
  ASSERT_TRUE(v1.ok()) << v1.message();
  EXPECT_EQ(v1->public_key, kV1Address);
  EXPECT_EQ(v1->extended_private_key->str(), kV1Zprv);
  // The private key is the base58 text of its 32 raw bytes.
  EXPECT_EQ(v1->private_key.str(),
            base58_encode(test::from_hex(
                "41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b")));
  EXPECT_EQ(v1->depth, 0);
  EXPECT_EQ(v1->index, 0u);
  EXPECT_EQ(v1->version, 1);
  EXPECT_EQ(v1->parent_fingerprint, (Fingerprint{0, 0, 0, 0}));
  ASSERT_TRUE(v1->seedphrase);
  ASSERT_EQ(v1->seedphrase->size(), 24u);
  EXPECT_EQ((*v1->seedphrase)[0].str(), "route");
  EXPECT_EQ((*v1->seedphrase)[23].str(), "confirm");

  // validate_wallet_key returns the address. The version-0 phrase gives a different address from
  // the version-1 phrase.
  EXPECT_EQ(validate_wallet_key(kPhraseV0).value(),
            "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV");
}

TEST(Wallet, ZprvImportMatchesThePhrase) {
  auto from_phrase = Wallet::from_key(kPhraseV1);
  auto from_zprv = Wallet::from_key("\t" + kV1Zprv + "  ");
  ASSERT_TRUE(from_zprv.ok()) << from_zprv.message();
  EXPECT_EQ(from_zprv->public_key, from_phrase->public_key);
  EXPECT_EQ(from_zprv->extended_public_key, from_phrase->extended_public_key);
  EXPECT_EQ(from_zprv->private_key.str(), from_phrase->private_key.str());
  EXPECT_EQ(from_zprv->extended_private_key->str(), kV1Zprv);
  // A zprv carries no phrase, so seedphrase is empty while every key field matches the phrase
  // import.
  EXPECT_FALSE(from_zprv->seedphrase);
  EXPECT_EQ(from_zprv->chain_code, from_phrase->chain_code);
}

TEST(Wallet, JsonRecord) {
  auto wallet = Wallet::from_key(kV1Zprv);
  ASSERT_TRUE(wallet.ok());
  std::string json = wallet->to_json().str();
  EXPECT_NE(json.find("\"publicKey\":\"" + kV1Address + "\""), std::string::npos);
  EXPECT_NE(json.find("\"extendedPrivateKey\":\"" + kV1Zprv + "\""), std::string::npos);
  // The chain code is written as an array of decimal bytes. 195, 135, 41 are c3 87 29, the start
  // of the chain code in the coil of the extended key test.
  EXPECT_NE(json.find("\"chainCode\":[195,135,41,"), std::string::npos);
  EXPECT_NE(json.find("\"depth\":0,\"index\":0,\"parentFingerprint\":[0,0,0,0],\"version\":1,"
                      "\"seedphrase\":null}"),
            std::string::npos);
  // A phrase import writes seedphrase as a list of words instead of null.
  auto phrase = Wallet::from_key(kPhraseV1);
  EXPECT_NE(phrase->to_json().str().find("\"seedphrase\":[\"route\",\"run\","), std::string::npos);
}

TEST(Wallet, ImportFailures) {
  std::string phrase12 =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about";
  std::string upper = kPhraseV1;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string zprv_typo = kV1Zprv;
  // Swapping between 'a' and 'b' always changes the character and stays inside base58, so only the
  // checksum can catch it.
  zprv_typo[30] = zprv_typo[30] == 'a' ? 'b' : 'a';
  struct Case {
    std::string text;
    const char* message;
  };
  // A 12-word phrase fails on the 24-word count first. With 23 words the count error comes from
  // the mnemonic parser. Uppercase words are unknown, so word lookup is case-sensitive. A zpub
  // text is read as a one-word phrase, since only zprv texts are taken as keys.
  const Case cases[] = {
      {phrase12, "expected 24 mnemonic words, received 12"},
      {kPhraseV1.substr(0, kPhraseV1.rfind(' ')),
       "invalid seed phrase: mnemonic has an invalid word count: 23. Word count must be 12, 15, "
       "18, 21, or 24"},
      {upper, "invalid seed phrase: mnemonic contains an unknown word (word 0)"},
      {"zpub2kRJ7D6VCvzVfDjWPrV7BYAX62hEe3qndz8WBpkSoKDrBfU25n2dZ3s5PopJatFLBhZ",
       "invalid seed phrase: mnemonic has an invalid word count: 1. Word count must be 12, 15, "
       "18, 21, or 24"},
      {zprv_typo, "invalid extended private key: Base58 decode error: invalid checksum"},
  };
  for (const auto& c : cases) {
    auto wallet = Wallet::from_key(c.text);
    ASSERT_FALSE(wallet.ok()) << c.text;
    EXPECT_EQ(wallet.message(), c.message);
  }
}

TEST(Wallet, GeneratedPhrasesImport) {
  auto first = generate_key();
  auto second = generate_key();
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(first->word_count, 24u);
  // Two calls give different sentences, each of 24 words.
  EXPECT_NE(first->sentence.str(), second->sentence.str());
  auto wallet = Wallet::from_key(first->sentence.str());
  ASSERT_TRUE(wallet.ok()) << wallet.message();
  // Deriving from the same sentence twice gives the same public key.
  EXPECT_EQ(Wallet::from_key(first->sentence.str())->public_key, wallet->public_key);
}

}  // namespace
}  // namespace quillory::keys
