/*
 * Tests reading and writing a vault record. parse_vault turns JSON text into a record with kdf,
 * wrappedVmk, log and data, and to_json with dump_json writes it back with fields in a fixed order
 * and no whitespace, so a record already in that form round-trips byte for byte. Errors start with
 * "failed to deserialize vault: " and name the field by path.
 */
#include "quillory/vault/record.hpp"

#include <gtest/gtest.h>

#include "quillory/vault/text.hpp"

namespace quillory::vault {
namespace {

// Binary fields stay base64 text in the record: the tag compares equal to its encoded string.
const char* kRecord =
    R"({"kdf":{"kdfType":"Argon2id","salt":"c2FsdA==","m":131072,"t":3,"p":1},)"
    R"("wrappedVmk":{"nonce":"bg==","ct":"Y3Q=","tag":"dGFn"},)"
    R"("log":[{"timestamp":1765800000,"operation":"BUILD_VAULT"}],"data":"ZA=="})";

TEST(VaultRecord, ReadsAndWritesTheFourFieldsInOrder) {
  auto vault = parse_vault(kRecord);
  ASSERT_TRUE(vault.ok()) << vault.message();
  EXPECT_EQ(vault->kdf.kdf_type, KdfType::Argon2id);
  EXPECT_EQ(vault->kdf.m, 131072u);
  EXPECT_EQ(vault->wrapped_vmk.tag, "dGFn");
  ASSERT_EQ(vault->log.size(), 1u);
  EXPECT_EQ(vault->log[0].timestamp, 1765800000u);
  EXPECT_EQ(to_std(dump_json(to_json(*vault))), kRecord);
}

// Keys in any order are accepted, but output always follows kdf, wrappedVmk, log, data, and within
// kdf the order type, salt, m, t, p. Parsing accepts Argon2d and m of 8 even though validate_kdf
// refuses Argon2d.
TEST(VaultRecord, AcceptsFieldsInAnyOrderAndWritesThemBackInTheirOwn) {
  auto vault = parse_vault(
      R"({"data":"ZA==","log":[],"wrappedVmk":{"tag":"dGFn","ct":"Y3Q=","nonce":"bg=="},)"
      R"("kdf":{"p":1,"t":3,"m":8,"salt":"c2FsdA==","kdfType":"Argon2d"}})");
  ASSERT_TRUE(vault.ok()) << vault.message();
  EXPECT_EQ(vault->kdf.kdf_type, KdfType::Argon2d);
  EXPECT_EQ(to_std(dump_json(to_json(*vault))),
            R"({"kdf":{"kdfType":"Argon2d","salt":"c2FsdA==","m":8,"t":3,"p":1},)"
            R"("wrappedVmk":{"nonce":"bg==","ct":"Y3Q=","tag":"dGFn"},"log":[],"data":"ZA=="})");
}

TEST(VaultRecord, RefusesValuesWithoutTheRecordShape) {
  // A wrong top-level type, text that is not JSON, a missing field, an unknown kdfType listing the
  // two accepted names, and a negative or fractional number where an unsigned 64-bit integer is
  // required each have their own message, with array positions written as log[0].
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "invalid type: expected a vault object"},
      {R"({"kdf")", "the record is not valid JSON"},
      {R"({"wrappedVmk":{},"log":[],"data":""})", "missing field `kdf`"},
      {R"({"kdf":{"kdfType":"Scrypt","salt":"","m":1,"t":1,"p":1},"wrappedVmk":{},"log":[],"data":""})",
       "unknown variant `Scrypt` for `kdf.kdfType`, expected `Argon2id` or `Argon2d`"},
      {R"({"kdf":{"kdfType":"Argon2id","salt":"","m":-1,"t":1,"p":1},"wrappedVmk":{},"log":[],"data":""})",
       "invalid type for `kdf.m`: expected an unsigned 64-bit integer"},
      {R"({"kdf":{"kdfType":"Argon2id","salt":"","m":8,"t":1.5,"p":1},"wrappedVmk":{},"log":[],"data":""})",
       "invalid type for `kdf.t`: expected an unsigned 64-bit integer"},
      {R"({"kdf":{"kdfType":"Argon2id","salt":"","m":8,"t":1,"p":1},"wrappedVmk":{"nonce":"","ct":""},"log":[],"data":""})",
       "missing field `wrappedVmk.tag`"},
      {R"({"kdf":{"kdfType":"Argon2id","salt":"","m":8,"t":1,"p":1},"wrappedVmk":{"nonce":"","ct":"","tag":""},"log":[{"timestamp":"now","operation":"UNLOCK"}],"data":""})",
       "invalid type for `log[0].timestamp`: expected an unsigned 64-bit integer"},
      {R"({"kdf":{"kdfType":"Argon2id","salt":"","m":8,"t":1,"p":1},"wrappedVmk":{"nonce":"","ct":"","tag":""},"log":[],"data":7})",
       "invalid type for `data`: expected a string"},
  };
  for (const auto& [text, reason] : cases) {
    auto vault = parse_vault(text);
    ASSERT_FALSE(vault.ok()) << text;
    EXPECT_EQ(vault.message(), std::string("failed to deserialize vault: ") + reason);
  }
}

}  // namespace
}  // namespace quillory::vault
