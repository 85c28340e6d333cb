/*
 * Tests the wallet reads, rename, delete and import against a vault built by build_fast.
 * vault_with_two_wallets decrypts the vault data with a copy of the vault key from VmkSlots, adds
 * wallets "a" and "b", and encrypts it again. Each test then feeds vault and key into the
 * operation under test and checks the returned vault, its log tail and the reported wallet.
 */
#include <gtest/gtest.h>

#include <algorithm>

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

// Only the public key and the optional zpub differ between tags, so tests can compare a whole
// exported record with a fresh call.
Json wallet_record(const std::string& tag, bool with_zpub = true) {
  Json wallet = Json::object();
  wallet["publicKey"] = to_text("address-" + tag);
  wallet["extendedPublicKey"] = with_zpub ? Json(to_text("zpub-" + tag)) : Json(nullptr);
  wallet["privateKey"] = to_text("private-" + tag);
  wallet["extendedPrivateKey"] = nullptr;
  wallet["seedphrase"] = nullptr;
  return wallet;
}

// A vault holding wallets "a" (with a zpub) and "b" (without), written through the real data
// encryption under the vault's own key.
VaultPayload vault_with_two_wallets() {
  auto built = build_fast();
  auto vmk = VmkSlots::global().copy(built.vault_key);
  auto data = decrypt_vault_data(built.vault.data, *vmk);
  data->wallets["a"] = wallet_record("a");
  data->wallets["b"] = wallet_record("b", false);
  // The result keeps the built key, so tests use v.vault_key unchanged.
  built.vault.data = *encrypt_vault_data(*data, *vmk);
  return built;
}

// Sorted so the comparison does not depend on the order in which wallets are listed.
std::vector<std::string> nicknames(const std::vector<WalletSummary>& wallets) {
  std::vector<std::string> names;
  for (const auto& wallet : wallets) names.push_back(wallet.nickname);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WalletReads, ReturnTheRecordUnchangedApartFromTheLog) {
  auto v = vault_with_two_wallets();
  auto listed = get_wallets(v.vault, v.vault_key);
  ASSERT_TRUE(listed.ok()) << listed.message();
  EXPECT_EQ(nicknames(listed->wallets), (std::vector<std::string>{"a", "b"}));
  // Reads leave the encrypted data byte for byte the same; only the log grows.
  EXPECT_EQ(listed->vault.data, v.vault.data);
  EXPECT_EQ(listed->vault.log.back().operation, "GET_WALLETS");
  EXPECT_EQ(listed->vault_key, v.vault_key);

  auto pubkey = get_pubkey(listed->vault, v.vault_key, "a");
  ASSERT_TRUE(pubkey.ok());
  EXPECT_EQ(pubkey->wallet.public_key, "address-a");
  EXPECT_EQ(pubkey->wallet.extended_public_key, "zpub-a");
  EXPECT_EQ(pubkey->vault.log.back().operation, "GET_PUBKEY");
  // The vault passed in here is the one returned by get_wallets, so this log holds both reads.
  EXPECT_EQ(pubkey->vault.log.size(), 3u);

  auto exported = export_wallet(pubkey->vault, v.vault_key, "b");
  ASSERT_TRUE(exported.ok());
  EXPECT_EQ(exported->wallet, wallet_record("b", false));
  EXPECT_EQ(exported->vault.log.back().operation, "EXPORT_WALLET");
  // The export's JSON carries the private key in clear text.
  EXPECT_EQ(to_std(dump_json(to_json(*exported)["wallet"]["privateKey"])), "\"private-b\"");
}

TEST(WalletReads, FindWalletsByExactNickname) {
  auto v = vault_with_two_wallets();
  // Matching is exact: a change of case, a leading or trailing space, or an empty name all miss.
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
  const Json summaries = to_json(*unlocked)["wallets"];
  for (const auto& summary : summaries) {
    EXPECT_EQ(summary["extendedPublicKey"].is_null(), summary["nickname"] == "b");
  }
}

TEST(RenameWallet, MovesTheRecordUnchangedUnderTheNewName) {
  auto v = vault_with_two_wallets();
  auto renamed = rename_wallet(v.vault, v.vault_key, "a", "c");
  ASSERT_TRUE(renamed.ok()) << renamed.message();
  EXPECT_EQ(renamed->wallet.nickname, "c");
  EXPECT_EQ(renamed->wallet.public_key, "address-a");
  EXPECT_EQ(renamed->vault.log.back().operation, "RENAME_WALLET");
  // Moving the record rewrites the encrypted data.
  EXPECT_NE(renamed->vault.data, v.vault.data);
  auto exported = export_wallet(renamed->vault, v.vault_key, "c");
  ASSERT_TRUE(exported.ok());
  EXPECT_EQ(exported->wallet, wallet_record("a"));
  // The old nickname no longer resolves after the move.
  expect_failure(get_pubkey(renamed->vault, v.vault_key, "a"), "wallet not found");
}

TEST(RenameWallet, RefusesTakenNamesAndAllowsItsOwn) {
  auto v = vault_with_two_wallets();
  expect_failure(rename_wallet(v.vault, v.vault_key, "a", "b"), "nickname already exists");
  // The target name is checked first: "x" does not exist, yet the taken "b" is what gets reported.
  expect_failure(rename_wallet(v.vault, v.vault_key, "x", "b"), "nickname already exists");
  expect_failure(rename_wallet(v.vault, v.vault_key, "x", "y"), "wallet not found");
  // A nickname that is not valid UTF-8 only fails when the vault data is serialised.
  expect_failure(rename_wallet(v.vault, v.vault_key, "a", "bad\xff"),
                 "failed to serialize vault data: nickname is not valid UTF-8");
  // Renaming a wallet to its own name is allowed and counts as a write.
  auto same = rename_wallet(v.vault, v.vault_key, "a", "a");
  ASSERT_TRUE(same.ok()) << same.message();
  EXPECT_EQ(same->wallet.nickname, "a");
}

TEST(WalletWrites, KeepThePaddingAndDrawAFreshNonce) {
  auto v = vault_with_two_wallets();
  auto vmk = VmkSlots::global().copy(v.vault_key);
  const auto before = decrypt_vault_data(v.vault.data, *vmk);
  auto renamed = rename_wallet(v.vault, v.vault_key, "a", "a");
  ASSERT_TRUE(renamed.ok());
  const auto after = decrypt_vault_data(renamed->vault.data, *vmk);
  EXPECT_EQ(before->padding, after->padding);
  // The first 16 characters of the data change even though the contents are identical, while the
  // decrypted padding stays the same.
  EXPECT_NE(renamed->vault.data.substr(0, 16), v.vault.data.substr(0, 16));
}

TEST(DeleteWallet, RemovesOnlyTheNamedWallet) {
  auto v = vault_with_two_wallets();
  expect_failure(delete_wallet(v.vault, v.vault_key, "c"), "wallet not found");
  auto deleted = delete_wallet(v.vault, v.vault_key, "a");
  ASSERT_TRUE(deleted.ok());
  // Listing afterwards shows that "b" survives.
  EXPECT_TRUE(deleted->deleted);
  EXPECT_EQ(deleted->vault.log.back().operation, "DELETE_WALLET");
  auto listed = get_wallets(deleted->vault, v.vault_key);
  EXPECT_EQ(nicknames(listed->wallets), std::vector<std::string>{"b"});
}

TEST(ImportWallet, ChecksTheNicknameBeforeTheKey) {
  auto v = vault_with_two_wallets();
  // The existing nickname is reported even though "anything" is not checked as a key.
  expect_failure(import_wallet(v.vault, v.vault_key, "a", password("anything")),
                 "wallet already exists");
}

}  // namespace
}  // namespace quillory::vault
