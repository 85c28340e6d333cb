/*
 * Tests the vault lifecycle. build_vault returns a record together with a handle to a VMK held in
 * VmkSlots::global(). unlock_vault, check_password and change_password each take a record by value
 * and return a new record with one more log entry. lock_vault and free_vault_key remove the slot,
 * after which every call that passes the handle fails with "vmk slot not found". The helpers read
 * the log and decrypt the data blob through the global slot table.
 */
#include "quillory/vault/vault.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "quillory/base64.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vault_data.hpp"
#include "quillory/vault/vmk_slots.hpp"
#include "vault_test_support.hpp"

namespace quillory::vault {
namespace {

using testing::build_fast;
using testing::expect_failure;
using testing::password;

// Collects the operation name of each log entry in order, so a test can compare the whole history
// with one vector.
std::vector<std::string> operations(const VaultExtern& vault) {
  std::vector<std::string> names;
  for (const auto& entry : vault.log) names.push_back(entry.operation);
  return names;
}

// Copies the VMK out of the global slot table by handle, then decrypts the data blob with it. It
// uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void.
VaultData decrypt_with(const VaultExtern& vault, VaultKey key) {
  auto vmk = VmkSlots::global().copy(key);
  EXPECT_TRUE(vmk.ok());
  auto data = decrypt_vault_data(vault.data, *vmk);
  EXPECT_TRUE(data.ok()) << data.message();
  return std::move(data).value();
}

TEST(BuildVault, NewVaultsUseTheDefaultParametersAndUnlockWithThem) {
  auto built = build_vault(password("pw"));
  ASSERT_TRUE(built.ok()) << built.message();
  const auto& kdf = built->vault.kdf;
  EXPECT_EQ(kdf.kdf_type, KdfType::Argon2id);
  // Comparing a tie against a tuple checks all three fields in one expectation, and a failure
  // prints all three.
  EXPECT_EQ(std::tie(kdf.m, kdf.t, kdf.p), std::make_tuple(131072u, 3u, 1u));
  auto salt = base64_decode(kdf.salt);
  ASSERT_TRUE(salt.ok());
  EXPECT_EQ(salt->size(), 32u);
  // Unlocking with the same password shows that the parameters written into the record are the
  // ones the key was derived with.
  EXPECT_TRUE(unlock_vault(password("pw"), built->vault).ok());
}

TEST(BuildVault, StartsEmptyWithOneLogEntryStampedNow) {
  // `before` is taken in whole seconds ahead of the build, so a correct timestamp lies in [before,
  // before + 5]. The five seconds cover a slow machine.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto built = build_fast();
  EXPECT_EQ(operations(built.vault), std::vector<std::string>{"BUILD_VAULT"});
  EXPECT_GE(built.vault.log[0].timestamp, static_cast<std::uint64_t>(before));
  EXPECT_LE(built.vault.log[0].timestamp, static_cast<std::uint64_t>(before) + 5);
  // A fresh vault decrypts to a data object with no wallets.
  EXPECT_TRUE(decrypt_with(built.vault, built.vault_key).wallets.empty());
}

// The same password is used for both vaults, so any shared value would mean a random draw was
// repeated or skipped.
TEST(BuildVault, TwoVaultsShareNoRandomField) {
  auto a = build_fast("same");
  auto b = build_fast("same");
  EXPECT_NE(a.vault.kdf.salt, b.vault.kdf.salt);
  EXPECT_NE(a.vault.wrapped_vmk.nonce, b.vault.wrapped_vmk.nonce);
  EXPECT_NE(a.vault.wrapped_vmk.ct, b.vault.wrapped_vmk.ct);
  EXPECT_NE(a.vault.wrapped_vmk.tag, b.vault.wrapped_vmk.tag);
  EXPECT_NE(a.vault.data.substr(0, 16), b.vault.data.substr(0, 16));  // the data nonce
  EXPECT_NE(a.vault.data, b.vault.data);
  auto vmk_a = VmkSlots::global().copy(a.vault_key);
  auto vmk_b = VmkSlots::global().copy(b.vault_key);
  // The VMKs are compared as base64 text so that a failure prints readable values.
  EXPECT_NE(base64_encode(vmk_a->view()), base64_encode(vmk_b->view()));
  // The padding inside the encrypted data is drawn per vault as well.
  EXPECT_NE(decrypt_with(a.vault, a.vault_key).padding, decrypt_with(b.vault, b.vault_key).padding);
  EXPECT_NE(a.vault_key, b.vault_key);
}

// A case change, a leading or trailing space, a dropped letter and the empty password all fail
// with the same unwrap message, so the message does not reveal how close a guess was.
TEST(UnlockVault, OnlyTheExactPasswordUnwraps) {
  auto built = build_fast("Correct Horse");
  for (const char* wrong :
       {"correct horse", "Correct Horse ", " Correct Horse", "Correct Hors", ""}) {
    expect_failure(unlock_vault(password(wrong), built.vault), "failed to unwrap VMK");
  }
  auto unlocked = unlock_vault(password("Correct Horse"), built.vault);
  ASSERT_TRUE(unlocked.ok()) << unlocked.message();
  // The returned record carries the build entry plus one UNLOCK entry. The record passed in is
  // left as it was.
  EXPECT_EQ(operations(unlocked->vault), (std::vector<std::string>{"BUILD_VAULT", "UNLOCK"}));
  EXPECT_TRUE(unlocked->wallets.empty());
}

TEST(UnlockVault, KeepsTheParametersARecordWasBuiltWith) {
  // Two non-default sets of costs, each checked for being stored as given and for unlocking.
  for (const KdfParams params : {KdfParams{65536, 2, 1}, KdfParams{64, 1, 4}}) {
    auto built = build_vault(password("pw"), params);
    ASSERT_TRUE(built.ok()) << built.message();
    EXPECT_EQ(built->vault.kdf.m, params.m);
    EXPECT_EQ(built->vault.kdf.p, params.p);
    auto unlocked = unlock_vault(password("pw"), built->vault);
    ASSERT_TRUE(unlocked.ok()) << unlocked.message();
    // Changing any cost changes the KEK, so the same password no longer unwraps.
    VaultExtern altered = built->vault;
    altered.kdf.t += 1;
    expect_failure(unlock_vault(password("pw"), altered), "failed to unwrap VMK");
  }
}

// Each edit is applied to a fresh copy of one built vault, and "correct horse" is the password
// build_fast uses by default, so only the edit can cause the failure. Each message names the first
// check that the damage trips.
TEST(UnlockVault, EachDamagedFieldFailsWithItsMessage) {
  const auto built = build_fast();
  using Edit = void (*)(VaultExtern&);
  // Captureless lambdas convert to the Edit function pointer. Dropping four salt characters keeps
  // valid base64 that decodes three bytes short, which gives the length error. Dropping one
  // character breaks the base64 itself, which gives the decode error.
  const std::pair<Edit, const char*> cases[] = {
      {[](VaultExtern& v) { v.kdf.kdf_type = KdfType::Argon2d; }, "unsupported KDF type"},
      {[](VaultExtern& v) { v.kdf.t = 0; }, "argon2 params: time cost is too small"},
      {[](VaultExtern& v) { v.kdf.salt = v.kdf.salt.substr(4); }, "kdf.salt has invalid length"},
      {[](VaultExtern& v) { v.kdf.salt.pop_back(); }, "failed to decode kdf.salt: invalid length"},
      {[](VaultExtern& v) {
         // The nonce is decoded, shortened by one byte and re-encoded. The text stays valid
         // base64, so the length check rejects it rather than the decoder.
         auto nonce = *base64_decode(v.wrapped_vmk.nonce);
         nonce.pop_back();
         v.wrapped_vmk.nonce = base64_encode(nonce);
       },
       "wrappedVmk.nonce has invalid length"},
      {[](VaultExtern& v) { v.wrapped_vmk.ct = "AAAA"; }, "wrappedVmk.ct has invalid length"},
      {[](VaultExtern& v) { v.wrapped_vmk.tag = "!"; },
       "failed to decode wrappedVmk.tag: invalid length"},
      {[](VaultExtern& v) { v.wrapped_vmk.tag = base64_encode(std::vector<std::uint8_t>(16)); },
       "failed to unwrap VMK"},
      {[](VaultExtern& v) { v.data = base64_encode(std::vector<std::uint8_t>(27)); },
       "vault data blob too short"},
      {[](VaultExtern& v) { v.data[20] = v.data[20] == 'A' ? 'B' : 'A'; },
       "failed to decrypt vault data"},
      {[](VaultExtern& v) { v.data.pop_back(); }, "failed to decode vault data: invalid length"},
  };
  // The message belongs to the edit in the same row, so a mismatch shows which damaged field
  // reported the wrong error.
  for (const auto& [edit, message] : cases) {
    VaultExtern damaged = built.vault;
    edit(damaged);
    expect_failure(unlock_vault(password("correct horse"), damaged), message);
  }
}

// A wrong password is an error, not a non-match. matches is false only when the password unwraps
// the record but the VMK differs from the one the handle holds.
TEST(CheckPassword, ComparesTheUnwrappedKeyWithTheHandlesKey) {
  auto built = build_fast("pw");
  auto right = check_password(password("pw"), built.vault, built.vault_key);
  ASSERT_TRUE(right.ok());
  EXPECT_TRUE(right->matches);
  EXPECT_EQ(operations(right->vault), (std::vector<std::string>{"BUILD_VAULT", "CHECK_PASSWORD"}));
  expect_failure(check_password(password("pw "), built.vault, built.vault_key),
                 "failed to unwrap VMK");
  auto other = build_fast("pw");
  // The handle of a second vault with the same password is live, but its VMK differs from the one
  // this record wraps.
  auto mismatch = check_password(password("pw"), built.vault, other.vault_key);
  ASSERT_TRUE(mismatch.ok());
  EXPECT_FALSE(mismatch->matches);
}

// Only the wrapping changes. The handle and the encrypted data stay byte-for-byte the same, while
// a new salt is drawn and the costs are kept.
TEST(ChangePassword, OnlyTheNewPasswordOpensTheRewrappedRecord) {
  auto built = build_fast("old pw");
  auto changed =
      change_password(password("old pw"), password("new pw"), built.vault, built.vault_key);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed->vault_key, built.vault_key);
  EXPECT_EQ(changed->vault.data, built.vault.data);
  EXPECT_NE(changed->vault.kdf.salt, built.vault.kdf.salt);
  EXPECT_EQ(changed->vault.kdf.m, built.vault.kdf.m);
  EXPECT_EQ(operations(changed->vault).back(), "CHANGE_PASSWORD");
  expect_failure(unlock_vault(password("old pw"), changed->vault), "failed to unwrap VMK");
  auto reopened = unlock_vault(password("new pw"), changed->vault);
  ASSERT_TRUE(reopened.ok());
  // The original handle still matches the record opened with the new password, so the VMK itself
  // was not replaced.
  auto same_key = check_password(password("new pw"), changed->vault, built.vault_key);
  ASSERT_TRUE(same_key.ok());
  EXPECT_TRUE(same_key->matches);
  // The record given in is a value: the stored one keeps opening with the old password.
  EXPECT_TRUE(unlock_vault(password("old pw"), built.vault).ok());
}

TEST(ChangePassword, RefusesAWrongOldPasswordOrAnotherVaultsHandle) {
  auto built = build_fast("pw");
  expect_failure(change_password(password("pw "), password("x"), built.vault, built.vault_key),
                 "failed to unwrap VMK");
  auto other = build_fast("pw");
  // Unlike check_password, a foreign handle here is an error rather than a non-match, and it
  // reports the same unwrap failure as a wrong password.
  expect_failure(change_password(password("pw"), password("x"), built.vault, other.vault_key),
                 "failed to unwrap VMK");
}

// The lock is judged through the handle alone. The later calls pass the record from before the
// lock, and each fails because the slot is gone, including a second lock and a free.
TEST(Handles, LockingEndsEveryOperationOnTheHandle) {
  auto built = build_fast("pw");
  auto locked = lock_vault(built.vault, built.vault_key);
  ASSERT_TRUE(locked.ok());
  ASSERT_EQ(locked->log.size(), 2u);
  EXPECT_EQ(locked->log.back().operation, "LOCK");
  const auto key = built.vault_key;
  const auto& vault = built.vault;
  const std::string kGone = "vmk slot not found";
  expect_failure(get_wallets(vault, key), kGone);
  expect_failure(get_pubkey(vault, key, "a"), kGone);
  expect_failure(export_wallet(vault, key, "a"), kGone);
  expect_failure(import_wallet(vault, key, "a", password("key")), kGone);
  expect_failure(rename_wallet(vault, key, "a", "b"), kGone);
  expect_failure(delete_wallet(vault, key, "a"), kGone);
  expect_failure(check_password(password("pw"), vault, key), kGone);
  expect_failure(change_password(password("pw"), password("new"), vault, key), kGone);
  expect_failure(lock_vault(vault, key), kGone);
  expect_failure(free_vault_key(key), kGone);
}

// Each unlock inserts its own slot, so the handles rise strictly. Freeing one handle leaves the
// other usable.
TEST(Handles, UnlockingTwiceGivesTwoLiveHandles) {
  auto built = build_fast("pw");
  auto first = unlock_vault(password("pw"), built.vault);
  auto second = unlock_vault(password("pw"), first->vault);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_LT(built.vault_key, first->vault_key);
  EXPECT_LT(first->vault_key, second->vault_key);
  EXPECT_TRUE(free_vault_key(first->vault_key).ok());
  EXPECT_TRUE(get_wallets(second->vault, second->vault_key).ok());
}

// A local table, separate from the global one. Numbering starts at 1, and a removed number is not
// handed out again: after 2 is removed, the next insert returns 3, and 2 stays unknown to both
// copy and remove.
TEST(VmkSlotTable, CountsFromOneAndNeverReusesAHandle) {
  VmkSlots slots;
  EXPECT_EQ(slots.insert(SecretBytes(32)), 1u);
  EXPECT_EQ(slots.insert(SecretBytes(32)), 2u);
  EXPECT_TRUE(slots.remove(2).ok());
  EXPECT_EQ(slots.insert(SecretBytes(32)), 3u);
  expect_failure(slots.copy(2), "vmk slot not found");
  expect_failure(slots.remove(2), "vmk slot not found");
}

}  // namespace
}  // namespace quillory::vault
