/*
 * Known-answer tests for the SHA-2 helpers: one-shot sha256 and sha512, the streaming Sha512
 * (update, then finish), HmacSha512 with its general mac and its 64-byte mac64, and
 * pbkdf2_hmac_sha512. Streamed and one-shot results, and mac and mac64, are compared with each
 * other as well as with fixed digests.
 */
#include "quillory/keys/sha2.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_util.hpp"

namespace quillory::keys {
namespace {

using test::as_bytes;
using test::from_hex;
using test::to_hex;

TEST(Sha2, KnownAnswers) {
  EXPECT_EQ(to_hex(sha256(as_bytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(sha256(as_bytes(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(to_hex(sha512(as_bytes("abc"))),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // Two-block padding boundaries.
  std::string len112(112, 'a');
  // SHA-512 pads 112 bytes into a second 128-byte block, since 112 + 1 + 16 > 128. SHA-256 does
  // the same for 56 bytes in 64-byte blocks, since 56 + 1 + 8 > 64.
  std::string len56(56, 'a');
  Sha512 streamed;
  // Splitting 50 + 62 bytes means neither call fills a block, so the buffered tail must carry
  // across calls.
  streamed.update(as_bytes(len112.substr(0, 50)));
  streamed.update(as_bytes(len112.substr(50)));
  Sha512Digest out;
  streamed.finish(out.data());
  EXPECT_EQ(out, sha512(as_bytes(len112)));
  EXPECT_EQ(to_hex(sha256(as_bytes(len56))),
            "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

TEST(Sha2, HmacSha512Rfc4231) {
  struct Case {
    std::vector<std::uint8_t> key;
    std::string message;
    const char* mac;
  };
  const Case cases[] = {
      {from_hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      {std::vector<std::uint8_t>(as_bytes("Jefe").begin(), as_bytes("Jefe").end()),
       "what do ya want for nothing?",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      // A key longer than the block is hashed first.
      {std::vector<std::uint8_t>(131, 0xaa),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
       "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
  };
  for (const auto& c : cases) {
    // Each HmacSha512 is keyed once at construction and then used for one mac.
    HmacSha512 hmac(c.key);
    std::uint8_t out[64];
    hmac.mac(as_bytes(c.message), out);
    EXPECT_EQ(to_hex({out, 64}), c.mac) << c.message;
  }
}

TEST(Sha2, Mac64MatchesGeneralMac) {
  // The input pattern i * 7 is truncated to a byte. mac64 must match the general path over the
  // same 64 bytes.
  HmacSha512 hmac(as_bytes("key"));
  std::uint8_t in[64];
  for (int i = 0; i < 64; ++i) in[i] = static_cast<std::uint8_t>(i * 7);
  std::uint8_t a[64], b[64];
  hmac.mac({in, 64}, a);
  hmac.mac64(in, b);
  EXPECT_EQ(to_hex({a, 64}), to_hex({b, 64}));
}

TEST(Sha2, Pbkdf2) {
  // RFC 6070-style vector for SHA-512, and a two-block output.
  std::uint8_t out[64];
  pbkdf2_hmac_sha512(as_bytes("password"), as_bytes("salt"), 1, out);
  EXPECT_EQ(to_hex({out, 64}),
            "867f70cf1ade02cff3752599a3a53dc4af34c7a669815ae5d513554e1c8cf252"
            "c02d470a285a0501bad999bfe943c08f050235d7d68b1da55e63f73b60a57fce");
  pbkdf2_hmac_sha512(as_bytes("password"), as_bytes("salt"), 2, out);
  EXPECT_EQ(to_hex({out, 64}),
            "e1d9c16aa681708a45f5c7c4e215ceb66e011a2e9f0040713f18aefdb866d53c"
            "f76cab2868a39b9f7840edce4fef5a82be67335c77a6068e04112754f27ccf4e");
  std::uint8_t longer[80];
  // PBKDF2 computes each 64-byte output block from its own block index, so the first 64 bytes of
  // an 80-byte output equal the 64-byte output.
  pbkdf2_hmac_sha512(as_bytes("password"), as_bytes("salt"), 2, longer);
  EXPECT_EQ(to_hex({longer, 64}), to_hex({out, 64}));
}

}  // namespace
}  // namespace quillory::keys
