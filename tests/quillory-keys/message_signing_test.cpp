/*
 * Tests message signing end to end. message_digest hashes the bytes into a five-limb Digest,
 * sign_message or sign_hash turns that into challenge and response scalars, and sig_file_bytes
 * jams the result. sig_file_to_hex reads a file back into hex fields, and verify_message or
 * verify_hash checks those fields against a signer's point text. Keys, addresses and point texts
 * come from chain::cheetah::test in vectors.hpp. read_sig_file's messages for inputs that are not
 * signatures are also fixed.
 */
#include "quillory/keys/message_signing.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"
#include "vectors.hpp"

namespace quillory::keys {
namespace {

using chain::Arena;
using chain::Digest;
using chain::cheetah::Scalar;
namespace test = chain::cheetah::test;
using test::hex_scalar;

// Builds a Digest from five 64-bit limbs in the given order.
Digest digest(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e) {
  return Digest{{a, b, c, d, e}};
}

struct MessageCase {
  std::string bytes;
  Digest digest;
  const char* text;
};

TEST(MessageSigning, DigestOfMessages) {
  // The first two rows show that one trailing zero byte leaves the digest unchanged. The empty
  // message still has its own digest, and the last row is UTF-8 text with multi-byte characters.
  const MessageCase cases[] = {
      {"hello",
       digest(11541058166212970949ULL, 9983533402427952065ULL, 13474684442738466527ULL,
              10134381621073773005ULL, 7430722833873836707ULL),
       "68BhyfpkCJ9xRj5kLhf3xU3BVfTH6S8RswDLbT1ZdbB4XWgzA4ocyuv"},
      {std::string("hello\0", 6),
       digest(11541058166212970949ULL, 9983533402427952065ULL, 13474684442738466527ULL,
              10134381621073773005ULL, 7430722833873836707ULL),
       "68BhyfpkCJ9xRj5kLhf3xU3BVfTH6S8RswDLbT1ZdbB4XWgzA4ocyuv"},
      {"",
       digest(15484873870787881600ULL, 8846584348245294112ULL, 8571211878161352544ULL,
              7790687342852002413ULL, 3331255550449829441ULL),
       "3JEMumEtEPV5u4c3niPzttJm76ZCz8mSFv4QdfcTtdqw6mo2qFkmZBT"},
      {"abcd",
       digest(17203109070152958762ULL, 9641666125751969185ULL, 115511106110302816ULL,
              5188492798258020434ULL, 4849407879842125209ULL),
       "4Lwx2bNdB1MKd1dfVFoQYQhjtVjXVRbeBHLzhDZJdKChaTPcwCW1Moj"},
      {"h\xc3\xa9llo w\xc3\xb6rld",
       digest(18378135988840129197ULL, 6118122321613207734ULL, 8236523737395617267ULL,
              7396857766715157244ULL, 3719507469562040068ULL),
       "3ZkyJJ6XSzWNr9vgBqUWWPTbesUik3pcercV8S2U1H2Qm4bwaP2CYUM"},
  };
  for (const auto& c : cases) {
    // Views the string's bytes as unsigned bytes. The 6-byte row was built with an explicit
    // length, so its embedded NUL is counted.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                   c.bytes.size());
    Digest d = message_digest(bytes);
    EXPECT_EQ(d, c.digest) << c.bytes;
    EXPECT_EQ(to_b58(d), c.text);
  }
}

// Parses two hex digits per byte with std::stoi in base 16. A lone final digit is ignored, and a
// pair that does not start with a hex digit makes stoi throw.
std::vector<uint8_t> hex_bytes(std::string_view hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The expected jammed signature file for "hello" signed with test::kV1PrivateKey.
const char* kHelloSig =
    "0508a06051c6030477cfdaea0193a8db628020db3a48386083c87cfc00811f48ee768000a31d461bf87a9c6ec180"
    "9fed8df30ef85a590bfa0001060c7b7780807bc419392013e02070c0b7833010066c7915870b7c7fd66727";

TEST(MessageSigning, WorkedExampleWithThePublishedKey) {
  Scalar sk = hex_scalar(test::kV1PrivateKey);
  const std::string hello = "hello";
  std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
  // The challenge and response are fixed values, so sign_message must give the same signature
  // every time for a given key and message.
  auto sig = sign_message(sk, message);
  ASSERT_TRUE(sig.ok()) << sig.message();
  EXPECT_EQ(sig->challenge,
            hex_scalar("416e9c7ada30ed18dbb9207e1f1f3220c241d6d90116dd44eadacf77e328b050"));
  EXPECT_EQ(sig->response,
            hex_scalar("4ecfacfe170e2af2420610760c083804c8ce23dcddec30187a0b595a6f38ded9"));
  EXPECT_EQ(sig_file_bytes(*sig), hex_bytes(kHelloSig));
  EXPECT_EQ(signature_hash_text(*sig), "83uzwwBozWPiZjQQAP8oWWrH75foJqo6sDzgsmfydU1UBmx482DiRgR");

  // sign_hash signs its input directly as the hash, here test::kV0Address, without running
  // message_digest.
  auto hashed = sign_hash(sk, test::kV0Address);
  ASSERT_TRUE(hashed.ok());
  EXPECT_EQ(sig_file_bytes(*hashed),
            hex_bytes("05ec75c7191db0691d3c738040c00d913340c054139218f0dd0f539c010235d998ef00c1d9"
                      "785e35f0258df89d015f4fb6f11b20e0a805130ef8f5ca39f20041556b9a7fc05f4bb23306"
                      "08cc242b200304f57873b9405e8d6b6c"));
}

TEST(MessageSigning, SigFilesAndVerificationFields) {
  auto file = hex_bytes(kHelloSig);
  file.insert(file.end(), 7, 0);  // the padding chain tools leave
  auto hex = sig_file_to_hex(file);
  ASSERT_TRUE(hex.ok()) << hex.message();
  // The challenge field is eight 32-bit limbs, low limb first, each zero-padded to 16 hex digits.
  // For example, the scalar's last 8 digits e328b050 appear first as 00000000e328b050, and its
  // first 8, 416e9c7a, appear last. Eight limbs of 16 digits give the 128 digits the checker
  // expects.
  EXPECT_EQ(hex->challenge,
            "00000000e328b05000000000eadacf77000000000116dd4400000000c241d6d9000000001f1f3220000000"
            "00dbb9207e00000000da30ed1800000000416e9c7a");
  const std::string hello = "hello";
  std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
  // The same fields verify "hello" but not "hellO", and they do not verify as a signature over the
  // hash kV0Address.
  EXPECT_TRUE(verify_message(test::kV1PointText, hex->challenge, hex->signature, message).value());
  const std::string other = "hellO";
  std::span<const uint8_t> other_message(reinterpret_cast<const uint8_t*>(other.data()),
                                         other.size());
  EXPECT_FALSE(
      verify_message(test::kV1PointText, hex->challenge, hex->signature, other_message).value());
  EXPECT_FALSE(
      verify_hash(test::kV1PointText, hex->challenge, hex->signature, test::kV0Address).value());
  // An address is recognised and refused with a hint that asks for the 132-character point text.
  EXPECT_EQ(verify_message(test::kV1Address, hex->challenge, hex->signature, message).message(),
            "enter the signer's public key (its 132-character point text), not an address");
  EXPECT_EQ(verify_message(test::kV1PointText, "00", hex->signature, message).message(),
            "expected 128 hexadecimal digits for the challenge");

  EXPECT_EQ(read_sig_file(std::vector<uint8_t>{}).message(), "not a valid jammed noun");
  Arena arena;
  // A cell of two atoms decodes as a noun but does not have the signature's shape.
  auto not_a_sig = jam(arena, arena.cell(arena.atom(1), arena.atom(2)));
  EXPECT_EQ(read_sig_file(not_a_sig).message(),
            "not a signature file: expected two tuples of eight limbs");
}

}  // namespace
}  // namespace quillory::keys
