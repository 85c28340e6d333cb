/*
 * Checks verify_package against fixture files: a package, public keys, and minisign signatures in
 * a prehashed and a legacy form. A table of cases pairs a signature, a key and a release version
 * with the updater's exact error text. Separate tests cover a changed package byte, a trusted
 * comment edited after signing, and malformed key or signature input. Every failure is checked by
 * its message, so these texts are part of the expected behaviour.
 */
#include "quillory/updates/minisign.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"

namespace quillory::updates {
namespace {

using testing::key_b64;
using testing::read_bytes;
using testing::signature_b64;

struct VerifyCase {
  const char* signature;
  const char* key;
  const char* version;
  const char* expected_error;  // empty = accepted
};

class VerifyPackage : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyPackage, AnswersTheUpdaterTexts) {
  const auto& c = GetParam();
  const Status status = verify_package(read_bytes("package.bin"), key_b64(c.key),
                                       signature_b64(c.signature), c.version);
  // Success is turned into an empty text, so one comparison covers both accepted and refused
  // cases.
  EXPECT_EQ(status.ok() ? std::string() : status.message(), c.expected_error);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, VerifyPackage,
    ::testing::Values(
        VerifyCase{"prehashed.minisig", "release.pub", "1.4.0", ""},
        VerifyCase{"legacy.minisig", "release.pub", "1.4.0", ""},
        VerifyCase{"other-key.minisig", "release.pub", "1.4.0", "Update signature is invalid"},
        VerifyCase{"prehashed.minisig", "other.pub", "1.4.0", "Update signature is invalid"},
        VerifyCase{"prehashed.minisig", "release.pub", "1.4",
                   "Update signature does not match the release version"},
        VerifyCase{"other-version.minisig", "release.pub", "1.4.0",
                   "Update signature does not match the release version"},
        VerifyCase{"no-version.minisig", "release.pub", "1.4.0",
                   "Update signature does not match the release version"}));

TEST(VerifyPackage, RejectsChangedBytesInBothForms) {
  auto package = read_bytes("package.bin");
  package.back() ^= 1;
  for (const char* name : {"prehashed.minisig", "legacy.minisig"}) {
    EXPECT_EQ(verify_package(package, key_b64(), signature_b64(name), "1.4.0").message(),
              "Update signature is invalid")
        << name;
  }
}

TEST(VerifyPackage, RejectsATrustedCommentChangedAfterSigning) {
  std::string text = testing::read_text("prehashed.minisig");
  const auto at = text.find("version:1.4.0");
  // 13 is the length of the found text, so the replacement keeps the line's size. The version
  // argument matches the new text, so only the signature over the comment can make this fail.
  text.replace(at, 13, "version:9.9.9");
  EXPECT_EQ(verify_package(read_bytes("package.bin"), key_b64(), testing::base64(text), "9.9.9")
                .message(),
            "Update signature is invalid");
}

TEST(VerifyPackage, DecoderFailuresAreReported) {
  const auto package = read_bytes("package.bin");
  const auto sig = signature_b64("prehashed.minisig");
  EXPECT_EQ(verify_package(package, "not base64!", sig, "1.4.0").message(),
            "Invalid minisign public key: not Base64");
  // Once encoded, these two bytes are valid Base64 but do not form UTF-8, which separates the text
  // check from the Base64 check.
  EXPECT_EQ(verify_package(package, testing::base64("\xff\xfe"), sig, "1.4.0").message(),
            "Invalid minisign public key: not UTF-8 text");
  EXPECT_EQ(verify_package(package, key_b64(), testing::base64("one line"), "1.4.0").message(),
            "Invalid minisign signature: expected four lines with both comments");
  // Surrounding whitespace of the Base64 texts is ignored.
  EXPECT_TRUE(verify_package(package, "\n " + key_b64() + " \n", "\t" + sig + "\n", "1.4.0").ok());
}

}  // namespace
}  // namespace quillory::updates
