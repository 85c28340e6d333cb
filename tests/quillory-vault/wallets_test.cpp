/*
 * Tests the wallet operations on a vault record and its handle: import, listing, public-key
 * lookup, export, rename and delete. Each call returns a new record with its operation appended to
 * the log, while the handle stays the same. vault_with_two_wallets chains two imports, threading
 * each returned record into the next call. Fixed phrase and address pairs let the tests check the
 * keys that the import derives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "quillory/vault/text.hpp"
#include "quillory/vault/vault.hpp"
#include "quillory/vault/vault_data.hpp"
#include "quillory/vault/vmk_slots.hpp"
#include "vault_test_support.hpp"

namespace quillory::vault {
namespace {

using testing::build_fast;
using testing::expect_failure;
using testing::password;

// Published phrase → address pairings of the chain's own wallet.
const std::string kPhraseA =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";
const std::string kAddressA = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
// Importing this key on its own yields kAddressA, the same address as phrase A, as the
// duplicate-import test shows.
const std::string kZprvA =
    "zprvLxxkCBq3s5HYzkNSnNvg5ZErjFrPgrZCzZjM4b58aTfkXHwgKEwnHjV53XDAdigatnUpSNcBQmvRKgABgyXy4BBfNs"
    "pB9v2hmqGqyRxVWFEQ";
const std::string kPhraseB =
    "farm step rhythm surprise math august panther pulse protect remain anger depend adjust sting "
    "enable poet describe stone essay blast click horse hair practice";
const std::string kAddressB = "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";

// The record is moved into the import and the returned record is paired with the unchanged handle,
// since importing does not create a new slot.
VaultPayload with_wallet(VaultPayload v, const std::string& nickname, const std::string& key) {
  auto imported = import_wallet(std::move(v.vault), v.vault_key, nickname, password(key));
  EXPECT_TRUE(imported.ok()) << imported.message();
  return {std::move(imported->vault), v.vault_key};
}

// A vault holding wallet "a" (phrase A) and "b" (phrase B).
VaultPayload vault_with_two_wallets() {
  return with_wallet(with_wallet(build_fast(), "a", kPhraseA), "b", kPhraseB);
}

// Returns a null Json on failure, so a later comparison fails instead of reading from an error
// result.
Json exported(const VaultPayload& v, const std::string& nickname) {
  auto result = export_wallet(v.vault, v.vault_key, nickname);
  EXPECT_TRUE(result.ok()) << result.message();
  return result.ok() ? result->wallet : Json();
}

// Sorted so the checks do not depend on the order in which the vault lists wallets.
std::vector<std::string> nicknames(const std::vector<WalletSummary>& wallets) {
  std::vector<std::string> names;
  for (const auto& wallet : wallets) names.push_back(wallet.nickname);
  std::sort(names.begin(), names.end());
  return names;
}

// Reads leave the encrypted data untouched and only append their own operation to the log.
TEST(WalletReads, ReturnTheRecordUnchangedApartFromTheLog) {
  auto v = vault_with_two_wallets();
  auto listed = get_wallets(v.vault, v.vault_key);
  ASSERT_TRUE(listed.ok()) << listed.message();
  EXPECT_EQ(nicknames(listed->wallets), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(listed->vault.data, v.vault.data);
  EXPECT_EQ(listed->vault.log.back().operation, "GET_WALLETS");
  EXPECT_EQ(listed->vault_key, v.vault_key);

  auto pubkey = get_pubkey(listed->vault, v.vault_key, "a");
  ASSERT_TRUE(pubkey.ok());
  EXPECT_EQ(pubkey->wallet.public_key, kAddressA);
  // The summary's extended public key is the same value the full export holds under
  // "extendedPublicKey".
  EXPECT_EQ(pubkey->wallet.extended_public_key, exported(v, "a")["extendedPublicKey"]);
  EXPECT_EQ(pubkey->vault.log.back().operation, "GET_PUBKEY");
  EXPECT_EQ(pubkey->vault.log.size(), 5u);  // build, two imports, two reads

  auto export_b = export_wallet(pubkey->vault, v.vault_key, "b");
  ASSERT_TRUE(export_b.ok());
  EXPECT_EQ(export_b->wallet["publicKey"], to_text(kAddressB));
  EXPECT_EQ(export_b->vault.log.back().operation, "EXPORT_WALLET");
  // Serialising the result puts the exported wallet under "wallet".
  EXPECT_EQ(to_json(*export_b)["wallet"], export_b->wallet);
}

TEST(WalletReads, FindWalletsByExactNickname) {
  auto v = vault_with_two_wallets();
  // Nicknames match exactly: a case change, surrounding spaces and the empty name all miss.
  for (const char* name : {"A", " a", "a ", ""}) {
    expect_failure(get_pubkey(v.vault, v.vault_key, name), "wallet not found");
    expect_failure(export_wallet(v.vault, v.vault_key, name), "wallet not found");
  }
}

TEST(WalletReads, UnlockListsTheSummaries) {
  auto v = vault_with_two_wallets();
  auto unlocked = unlock_vault(password("correct horse"), v.vault);
  ASSERT_TRUE(unlocked.ok());
  EXPECT_EQ(nicknames(unlocked->wallets), (std::vector<std::string>{"a", "b"}));
  for (const auto& summary : to_json(*unlocked)["wallets"]) {
    // Each serialised summary carries the address of the phrase that wallet was imported from.
    EXPECT_EQ(summary["publicKey"], to_text(summary["nickname"] == "a" ? kAddressA : kAddressB));
  }
}

// The data blob changes because it is re-encrypted. The export under the new name equals the old
// export under "a", and "a" no longer resolves.
TEST(RenameWallet, MovesTheRecordUnchangedUnderTheNewName) {
  auto v = vault_with_two_wallets();
  auto renamed = rename_wallet(v.vault, v.vault_key, "a", "c");
  ASSERT_TRUE(renamed.ok()) << renamed.message();
  EXPECT_EQ(renamed->wallet.nickname, "c");
  EXPECT_EQ(renamed->wallet.public_key, kAddressA);
  EXPECT_EQ(renamed->vault.log.back().operation, "RENAME_WALLET");
  EXPECT_NE(renamed->vault.data, v.vault.data);
  EXPECT_EQ(exported({renamed->vault, v.vault_key}, "c"), exported(v, "a"));
  expect_failure(get_pubkey(renamed->vault, v.vault_key, "a"), "wallet not found");
}

TEST(RenameWallet, RefusesTakenNamesAndAllowsItsOwn) {
  auto v = vault_with_two_wallets();
  // Because "x" -> "b" reports the taken name rather than a missing wallet, the new name is
  // checked for a clash before the old name is looked up.
  expect_failure(rename_wallet(v.vault, v.vault_key, "a", "b"), "nickname already exists");
  expect_failure(rename_wallet(v.vault, v.vault_key, "x", "b"), "nickname already exists");
  expect_failure(rename_wallet(v.vault, v.vault_key, "x", "y"), "wallet not found");
  // Invalid UTF-8 in a nickname is only caught when the vault data is serialised.
  expect_failure(rename_wallet(v.vault, v.vault_key, "a", "bad\xff"),
                 "failed to serialize vault data: nickname is not valid UTF-8");
  // Renaming a wallet to its own name is not counted as a clash.
  auto same = rename_wallet(v.vault, v.vault_key, "a", "a");
  ASSERT_TRUE(same.ok()) << same.message();
  EXPECT_EQ(same->wallet.nickname, "a");
}

// Renaming "a" to "a" still rewrites the blob. The decrypted padding stays the same, while the
// first 16 characters, the nonce, differ.
TEST(WalletWrites, KeepThePaddingAndDrawAFreshNonce) {
  auto v = vault_with_two_wallets();
  auto vmk = VmkSlots::global().copy(v.vault_key);
  const auto before = decrypt_vault_data(v.vault.data, *vmk);
  auto renamed = rename_wallet(v.vault, v.vault_key, "a", "a");
  ASSERT_TRUE(renamed.ok());
  const auto after = decrypt_vault_data(renamed->vault.data, *vmk);
  EXPECT_EQ(before->padding, after->padding);
  EXPECT_NE(renamed->vault.data.substr(0, 16), v.vault.data.substr(0, 16));
}

// An unknown name fails without changes. Deleting "a" leaves "b" alone in the listing.
TEST(DeleteWallet, RemovesOnlyTheNamedWallet) {
  auto v = vault_with_two_wallets();
  expect_failure(delete_wallet(v.vault, v.vault_key, "c"), "wallet not found");
  auto deleted = delete_wallet(v.vault, v.vault_key, "a");
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->deleted);
  EXPECT_EQ(deleted->vault.log.back().operation, "DELETE_WALLET");
  auto listed = get_wallets(deleted->vault, v.vault_key);
  EXPECT_EQ(nicknames(listed->wallets), std::vector<std::string>{"b"});
}

TEST(ImportWallet, StoresTheFullKeyRecordOfAPhrase) {
  auto v = build_fast();
  // The phrase is padded with a newline and spaces, and the import still yields address A, so
  // surrounding whitespace is trimmed.
  auto imported = import_wallet(v.vault, v.vault_key, "main", password("\n " + kPhraseA + "  "));
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_EQ(imported->wallet.nickname, "main");
  EXPECT_EQ(imported->wallet.public_key, kAddressA);
  ASSERT_TRUE(imported->wallet.extended_public_key);
  EXPECT_EQ(imported->wallet.extended_public_key->substr(0, 4), "zpub");
  EXPECT_EQ(imported->vault.log.back().operation, "IMPORT_WALLET");
  const Json wallet = exported({std::move(imported->vault), v.vault_key}, "main");
  std::vector<std::string> fields;
  // The list pins both the set of fields and the order in which items() yields them.
  for (const auto& [name, value] : wallet.items()) fields.push_back(to_std(SecretText(name)));
  EXPECT_EQ(fields, (std::vector<std::string>{"publicKey", "extendedPublicKey", "privateKey",
                                              "extendedPrivateKey", "chainCode", "depth", "index",
                                              "parentFingerprint", "version", "seedphrase"}));
  EXPECT_EQ(wallet["extendedPrivateKey"], to_text(kZprvA));
  // The exported seed phrase has 24 entries and the chain code has 32.
  EXPECT_EQ(wallet["seedphrase"].size(), 24u);
  EXPECT_EQ(wallet["chainCode"].size(), 32u);
}

// Duplicates are found by key, not by how the key was written. Phrase A, its zprv and the padded
// zprv all clash with wallet "a", which the message names.
TEST(ImportWallet, RefusesASecondCopyOfAKeyNamingTheFirstWallet) {
  auto v = vault_with_two_wallets();
  for (const auto& same_key : {kPhraseA, kZprvA, "  " + kZprvA + "\n"}) {
    expect_failure(import_wallet(v.vault, v.vault_key, "again", password(same_key)),
                   "wallet a already uses that private key");
  }
  auto zprv_only = with_wallet(build_fast(), "x", kZprvA);
  // A wallet imported from the zprv alone has a null seed phrase but the same address as phrase A.
  EXPECT_TRUE(exported(zprv_only, "x")["seedphrase"].is_null());
  EXPECT_EQ(get_pubkey(zprv_only.vault, zprv_only.vault_key, "x")->wallet.public_key, kAddressA);
}

// Errors from key parsing reach the caller unchanged. A 12-word phrase fails on the word count.
// The upper-cased phrase fails at word 0, so word matching is case-sensitive.
TEST(ImportWallet, PassesTheKeyLayersMessagesThrough) {
  auto v = build_fast();
  std::string shouted = kPhraseA;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<std::string, const char*> cases[] = {
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "about",
       "expected 24 mnemonic words, received 12"},
      {shouted, "invalid seed phrase: mnemonic contains an unknown word (word 0)"},
  };
  for (const auto& [key, message] : cases) {
    expect_failure(import_wallet(v.vault, v.vault_key, "w", password(key)), message);
  }
}

// "anything" is not a valid key, yet the clash with "a" is reported, so the nickname is checked
// first. The wording is "wallet already exists", where rename says "nickname already exists".
TEST(ImportWallet, ChecksTheNicknameBeforeTheKey) {
  auto v = vault_with_two_wallets();
  expect_failure(import_wallet(v.vault, v.vault_key, "a", password("anything")),
                 "wallet already exists");
  // With a valid key, a bad nickname fails only at serialisation, after the key has been accepted.
  expect_failure(import_wallet(v.vault, v.vault_key, "bad\xff", password(kZprvA)),
                 "failed to serialize vault data: nickname is not valid UTF-8");
}

// An absent zpub is written as null rather than omitted, and the three keys come out in a fixed
// order.
TEST(WalletSummaryJson, WritesAMissingZpubAsNull) {
  const Json summary = to_json(WalletSummary{"n", "addr", std::nullopt});
  EXPECT_EQ(to_std(dump_json(summary)),
            R"({"nickname":"n","publicKey":"addr","extendedPublicKey":null})");
}

}  // namespace
}  // namespace quillory::vault
