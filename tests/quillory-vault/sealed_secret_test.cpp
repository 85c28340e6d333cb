/*
 * Tests sealing a secret string under the vault key with a context label: seal_secret returns a
 * base64 envelope, and open_secret returns the text only with a live vault key for the same vault
 * and the same context. lock_vault clears the key's slot and unlock_vault returns a new key that
 * opens old envelopes, while a new vault built with the same password cannot open them.
 */
#include "quillory/vault/sealed_secret.hpp"

#include <gtest/gtest.h>

#include "quillory/base64.hpp"
#include "vault_test_support.hpp"

namespace quillory::vault {
namespace {

using testing::build_fast;
using testing::expect_failure;
using testing::password;

TEST(SealedSecret, OpensOnlyWithItsContext) {
  auto v = build_fast();
  // A different or empty context fails exactly as authentication does, so the context takes part
  // in authentication.
  auto envelope = seal_secret(v.vault_key, "rpc:main", SecretString("api-key-1"));
  ASSERT_TRUE(envelope.ok());
  auto opened = open_secret(v.vault_key, "rpc:main", *envelope);
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_EQ(opened->str(), "api-key-1");
  expect_failure(open_secret(v.vault_key, "rpc:test", *envelope), "Secret authentication failed");
  expect_failure(open_secret(v.vault_key, "", *envelope), "Secret authentication failed");
}

TEST(SealedSecret, SurvivesALockButNotANewVault) {
  auto v = build_fast("pw");
  auto envelope = seal_secret(v.vault_key, "ctx", SecretString("value"));
  ASSERT_TRUE(lock_vault(v.vault, v.vault_key).ok());
  expect_failure(open_secret(v.vault_key, "ctx", *envelope), "vmk slot not found");
  // unlock_vault returns a new vault key, and the envelope sealed before the lock opens under it.
  auto unlocked = unlock_vault(password("pw"), v.vault);
  ASSERT_TRUE(unlocked.ok());
  auto opened = open_secret(unlocked->vault_key, "ctx", *envelope);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->str(), "value");
  // A vault rebuilt with the same password still cannot authenticate the old envelope.
  auto rebuilt = build_fast("pw");
  expect_failure(open_secret(rebuilt.vault_key, "ctx", *envelope), "Secret authentication failed");
}

TEST(SealedSecret, EnvelopesAreFreshAndMalformedOnesAreRefused) {
  auto v = build_fast();
  auto first = seal_secret(v.vault_key, "ctx", SecretString(""));
  auto second = seal_secret(v.vault_key, "ctx", SecretString(""));
  // Two seals of the same text differ, and an empty secret decodes to 28 bytes. 36 base64
  // characters decode to 27 bytes, one short, so they are refused as an envelope, like empty text,
  // text that is not base64, and 27 zero bytes.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(base64_decode(*first)->size(), 28u);
  EXPECT_EQ(open_secret(v.vault_key, "ctx", *first)->str(), "");
  for (const std::string& bad : {std::string(""), first->substr(0, 36), std::string("!!!!"),
                                 base64_encode(std::vector<std::uint8_t>(27))}) {
    expect_failure(open_secret(v.vault_key, "ctx", bad), "Invalid secret envelope");
  }
  // Sealing accepts any bytes, but opening refuses bytes that are not valid text.
  auto not_text = seal_secret(v.vault_key, "ctx", SecretString("\xff\xfe"));
  expect_failure(open_secret(v.vault_key, "ctx", *not_text), "Invalid secret text");
  // Vault key 0 names no slot, for sealing and opening alike.
  expect_failure(seal_secret(0, "ctx", SecretString("x")), "vmk slot not found");
  expect_failure(open_secret(0, "ctx", *first), "vmk slot not found");
}

}  // namespace
}  // namespace quillory::vault
