/*
 * Tests how protocol-version-1 master keys are derived from seeds, how extended keys are written
 * and read as zprv/zpub text, and how the master public key is exported. Each test builds a key
 * with ExtendedKey::from_seed or ExtendedKey::from_extended_key_string and compares private key
 * hex, chain code, address text and extended-key text with fixed values. The kV1 constants
 * describe one key, and ImportReading checks that they agree on its public key. Two kinds of
 * reader are tested: extended_key_info and zprv_to_coil, and the importer
 * from_extended_key_string. The same faults give different messages in each kind, so their
 * expectations are kept apart.
 */
#include "quillory/keys/extended_key.hpp"

#include <gtest/gtest.h>

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "test_util.hpp"

namespace quillory::keys {
namespace {

using test::from_hex;
using test::to_hex;

// One expected derivation per seed. retries is the count that master_secret_from_seed reports for
// that seed. The other fields are the expected hex or text outputs of version-1 derivation.
struct MasterCase {
  const char* seed;
  int retries;
  const char* private_key;
  const char* chain_code;
  const char* address;
  const char* zprv;
  const char* zpub;
};

// The fourth row expects 4 retries, so that seed takes master_secret_from_seed through more than
// one attempt, while the other three take it through none.
const MasterCase kMasterCases[] = {
    {"fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b78"
     "75726f6c696663605d5a5754514e4b484542",
     0, "5362d2257504dbdb4075e9c4c21d9b87346bf52afa63270032f003e968a4ae7c",
     "7ece4a9e3e3b7f729cf37fa43e2f9b4758a7466d24f1f70ae25a11edb4f03643",
     "BR8CZeyszM9CUgmTFrftguW7D161harb2mEcSiMcGBJ9H69WyZ6oeQj",
     "zprvLxxkCBq3s5HYzjgm8m4emd7i89WhrG8o2K6qLTpnqxTpCR5KzKS5eFUvWmNF3Fe3ZkQtqCXvfbNVRkjSNt5mTg54J"
     "2oxhiZQkp5nRauTeNLc",
     "zpub2kRJ7D6VCvzVfDg1HRD14NtwF7TyM1xscK4ZqAA5kmnRP1H4HV6WB7p6qrRP7gm1nB9E1pUZRK2aTyYhp5UgSPkn9"
     "f1bAiGxoaHVQFQwa5pYpR7u85v8d1VrW9Lt4ivkPDoDp16YYihwXU6o7VceNvA2cvhBrBHBgm2TKqtst6v4ebXBSr75u3"
     "gaD1Y4vH3MJSZF"},
    {"000102030405060708090a0b0c0d0e0f", 0,
     "18a2bfd81086c0a6ad6c62e80b387ad5297ee85df5105fe57a0314230ec8b52e",
     "d28a8d46128314659523aec4c9780d023b90eea9e6c809d72d23ba893a9b4b1c",
     "6NyP1HbKPw36wEtCpBGzn7qPoWzS56zoK7UYtKH6Vr1BHStfdDxt9pM",
     "zprvLxxkCBq3s5HYzkX7cCrRvKwMRE8kKEmdfaoToCSQp2GNpDNRC5wFfH2tRs78aMJaRrMz9NH6aBDZZMqcvXKT6SsFU"
     "358QRnukSy8hQhSuRAg",
     "zpub2kRJ7D6VCvzVfDkGmSXgnZ9jnw6AEWdQsxswi7oBQBvuFx42YT5rTHqkf67u4eJAoubLwTje6VeqH92nuCdAaBjNj"
     "DkHnYHrRzsGur18dJiY4QfoEQe4XTWMFuJew17Wb3UNazorMJ4jPmVT8hnXBdvYnjptkbhJEe65v32cGtzGkofdDfY98q"
     "bNqpeuSta1w6Uc"},
    {"4b381541583be4423346c643850da4b320e46a87ae3d2a4e6da11eba819cd4acba45d239319ac14f863b8d5ab5a0"
     "d0c64d2e8a1e7d1457df2e5a3c51c73235be",
     0, "380dd2ea3a029c0a0573f15c7a3056bd9a72480c4790df178fec8c931ffed58a",
     "07a2c3174a6d75b0927a0040fcaf7be9ed05aeb1d9245469cb7710168f0436e8",
     "3SGcedCkCEw4fWAe7dtpc8RauoLurvwQH2ofCFd1Fi8raNsQWibwwxE",
     "zprvLxxkCBq3s5HYziVwt4U7A66FgLmt67SzFccvwysFRuYtRBfkeE86kVtXEKnhQy9uJ4wJ1eQnwQ9LHjvhyM4g6vQRQ"
     "qnH1MdG5bLmGbTaxYih",
     "zpub2kRJ7D6VCvzVfDZw59Pemg4bpFUqLdoqDQz8PpvKZocmdoyync1y3oGvGn72Jw8Qh3KHLLugF2bV1z4BM7vrRbjWR"
     "SoZULtp3MFEpoTTfFQUQqJnXvosXXMMZFPbg5HttiD6DkmU7BREUCU3XCs4y6mso4Hcdr5rYoAuVodCgL2ZqewUMpFjat"
     "DUqaWna5WuGLjn"},
    {"3ddd5602285899a946114506157c7997e5444528f3003f6134712147db19b678", 4,
     "5b1833833296b6316bd29264ae872352c3617c8c0439afc193671e1a4478eff4",
     "9a5529f88404edde6b9e1ca6364a750cb2bab889028c8af87e11b5323404f908",
     "9iyTcBFRWuESnq6sUpUzzz2u94PoMpoB5cViLbyCpT3f5Q1vdyGhpe1",
     "zprvLxxkCBq3s5HYzjxf4npLP1FKrCuqe241vxpWKJXaYJ4KuoQupxebHU4K5UySecZwHy2rvtFLjsFa1Mhx61fQXVBKC"
     "UDPj2yXk9LboHR3zcnG",
     "zpub2kRJ7D6VCvzVfDhQe6xZsRsnyoiRXM179Ln9pzzXAry8Mfm7ktrqo64NT2kD2eM787DajDFkPjt6j6Lz2ZciRheFk"
     "SU5xCHHV8n3vCgodEjikqDdwCkTWVPPiwNnBgS2YaPwicZPCAjPZcHruuubzXWEEWEkdBwmoGakNJdfchADPWMG7FNzbj"
     "8amrENpPvMQzb6"},
};

TEST(MasterKey, PublishedSeeds) {
  for (const auto& c : kMasterCases) {
    auto seed = from_hex(c.seed);
    MasterSecret master = master_secret_from_seed(seed);
    EXPECT_EQ(master.retries, c.retries) << c.seed;
    // The second argument is the protocol version. Version 1 is expected to succeed here, and
    // version 2 is rejected at the end of this test.
    auto key = ExtendedKey::from_seed(seed, 1);
    ASSERT_TRUE(key.ok()) << key.message();
    EXPECT_EQ(to_hex(key->private_key->view()), c.private_key);
    EXPECT_EQ(to_hex(key->chain_code), c.chain_code);
    EXPECT_EQ(chain::cheetah::address_text(key->public_key), c.address);
    EXPECT_EQ(key->to_zprv_string().value(), c.zprv);
    EXPECT_EQ(key->to_zpub_string(), c.zpub);
    // The text lengths do not change across the four rows: 112 characters for a zprv and 200 for a
    // zpub.
    EXPECT_EQ(key->to_zprv_string().value().size(), 112u);
    EXPECT_EQ(key->to_zpub_string().size(), 200u);
  }
  // A one-byte seed with version 2 fails on the version check, with this exact message.
  EXPECT_EQ(ExtendedKey::from_seed(from_hex("00"), 2).message(),
            "unsupported slip10 protocol version 2");
}

TEST(MasterKey, ChecksumFollowsTheChain) {
  // For this seed, the zprv written with the chain checksum differs from the one written with the
  // standard checksum. The two texts below differ only in their final characters.
  auto key = ExtendedKey::from_seed(from_hex("0000000000000000000000000000006b"), 1);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(to_hex(key->private_key->view()),
            "350ea367045256ef19f0cb1de2233240080f3aabd2dd294087ce2d8bb721e61f");
  const std::string chain_text =
      "zprvLxxkCBq3s5HYziZgbEuLJJTY4WHbpwc84V8VnDiL8YzVG4Ts9ex6gWHFxGsUBcwLJXEJefGQDipmAgdmJBgPGG27"
      "opzYft7GVSXFv7dQW3tw";
  const std::string standard_text =
      "zprvLxxkCBq3s5HYziZgbEuLJJTY4WHbpwc84V8VnDiL8YzVG4Ts9ex6gWHFxGsUBcwLJXEJefGQDipmAgdmJBgPGG27"
      "opzYft7GVSXFv7iNPRhE";
  // The writer always emits the chain-checksum form.
  EXPECT_EQ(key->to_zprv_string().value(), chain_text);
  // Every reader takes either checksum.
  for (const auto& text : {chain_text, standard_text}) {
    // Both checksum forms import to the same public key, and the info and coil readers accept
    // both.
    auto imported = ExtendedKey::from_extended_key_string(text);
    ASSERT_TRUE(imported.ok()) << imported.message();
    EXPECT_EQ(imported->public_key, key->public_key);
    EXPECT_TRUE(extended_key_info(text).ok());
    EXPECT_TRUE(zprv_to_coil(text).ok());
  }
}

// kV1Zprv is a version-1 master private key at depth 0, and kV1Zpub is its public text.
// kV1ZprvVersion0 carries the same key with version 0, as shown by the matching public key in
// ImportReading.
const char* kV1Zprv =
    "zprvLxxkCBq3s5HYzkNSnNvg5ZErjFrPgrZCzZjM4b58aTfkXHwgKEwnHjV53XDAdigatnUpSNcBQmvRKgABgyXy4BBfNs"
    "p"
    "B9v2hmqGqyRxVWFEQ";
const char* kV1Zpub =
    "zpub2kRJ7D6VCvzVfDjWPrV7BYAX62hEe3qndz8WBpkSoKDrBfU25n2dZ3s5PopJatFLBhZyqKRkPaQgmw3ejL1TxLQmkZ"
    "V"
    "1PvHPDiaPvhAUrgeQhqMcpBsqXeLQRAfSNBKcjmv4vsWfUyMB4rGCaTiLLdwBR5DkqPe6tfSXhsYvv7gcZP1YdrSjfCMEM"
    "g"
    "2kvv24HyHR";
const char* kV1ZprvVersion0 =
    "zprvLpf3WSvYWmHRd5PVTbJYVWy9MEriF6gjwMeft6wVtbjV7LFkhA6Gx6nmfCMFWCZ1yN1pJm8HJQBB5SqEphtTm6oUgL"
    "r"
    "e9trmbAQzz7dYbRNf";

TEST(ExtendedKeyText, ReadersAndTheirMessages) {
  auto info = extended_key_info(kV1Zprv);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->kind, "private");
  EXPECT_EQ(info->protocol_version, 1);
  EXPECT_EQ(info->depth, 0);
  EXPECT_EQ(info->index, 0u);
  EXPECT_EQ(info->parent_fingerprint_hex, "00000000");
  EXPECT_EQ(extended_key_info(kV1Zpub)->kind, "public");
  EXPECT_EQ(extended_key_info(kV1ZprvVersion0)->protocol_version, 0);

  // Surrounding spaces and the newline are trimmed. The 64-byte coil is the private key followed
  // by the chain code. Its first half matches the private key in the wallet test, and its second
  // half starts c3 87 29, which is the chainCode 195,135,41 in the wallet JSON.
  auto coil = zprv_to_coil(std::string("  ") + kV1Zprv + "\n");
  ASSERT_TRUE(coil.ok());
  EXPECT_EQ(to_hex(coil->view()),
            "41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b"
            "c38729eb465fbd33e6e0053f04feb736b1e8001052a388725e955c4dd821d132");

  std::string typo = kV1Zprv;
  // Swapping between 'a' and 'b' always changes the character and keeps it inside the base58
  // alphabet, so only the checksum can catch it.
  typo[20] = typo[20] == 'a' ? 'b' : 'a';
  // Dropping the last 4 bytes leaves the body without its checksum. Each variant changes one thing
  // and then gets a fresh chain_checksum appended, so only the intended check fails: a kind byte
  // of 0x02 in one, an extra trailing zero byte in the other.
  auto payload = *base58_decode(kV1Zprv);
  payload.resize(payload.size() - 4);
  auto wrong_kind = payload;
  wrong_kind[0] = 0x02;
  auto sum = chain_checksum(wrong_kind);
  wrong_kind.insert(wrong_kind.end(), sum.begin(), sum.end());
  auto longer = payload;
  longer.push_back(0);
  sum = chain_checksum(longer);
  longer.insert(longer.end(), sum.begin(), sum.end());
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {typo, "checksum mismatch (typo in the key?)"},
      {"zprv0OIl", "not valid base58"},
      {"zprvabc", "too short for an extended key"},
      {base58_encode(wrong_kind), "not a nockchain zprv/zpub"},
      {base58_encode(longer), "extended key has the wrong length"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extended_key_info(c.text).message(), c.message) << c.text;
  }
  // zprv_to_coil needs private material and names the zpub case explicitly.
  EXPECT_EQ(zprv_to_coil(kV1Zpub).message(), "that is a zpub (public key); import needs the zprv");
}

TEST(ExtendedKeyText, ImportReading) {
  // The importer words its errors differently from extended_key_info. A typo gives "invalid
  // checksum" here but "checksum mismatch" there.
  auto key = ExtendedKey::from_extended_key_string(kV1Zprv);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(chain::cheetah::address_text(key->public_key),
            "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt");
  EXPECT_EQ(key->to_zpub_string(), kV1Zpub);
  auto version0 = ExtendedKey::from_extended_key_string(kV1ZprvVersion0);
  ASSERT_TRUE(version0.ok());
  EXPECT_EQ(version0->protocol_version, 0);
  EXPECT_EQ(version0->public_key, key->public_key);
  auto pub = ExtendedKey::from_extended_key_string(kV1Zpub);
  ASSERT_TRUE(pub.ok()) << pub.message();
  // A zpub import leaves private_key empty, so writing a zprv from it fails.
  EXPECT_FALSE(pub->private_key);
  EXPECT_EQ(pub->to_zprv_string().message(), "no private key");

  // A text without the protocol version byte (older texts; the V1 key's fields behind other
  // leading bytes) reads as version 0.
  auto old = ExtendedKey::from_extended_key_string(
      "zprvT85uezkovRP26ZZCDwNVjeadcLiwoTkCxANTjU1ReJ6otHCfCNKVVHQhAhP49wgtXMtWW9UJCghSQGMAx5wiT8Av"
      "W"
      "EeGcSC9uPXHWpPw2Lz");
  ASSERT_TRUE(old.ok()) << old.message();
  EXPECT_EQ(old->protocol_version, 0);
  EXPECT_EQ(old->public_key, key->public_key);

  std::string typo = kV1Zprv;
  typo[20] = typo[20] == 'a' ? 'b' : 'a';
  // A text that does not start with the zprv/zpub prefix gets this generic message before any
  // base58 decoding.
  EXPECT_EQ(ExtendedKey::from_extended_key_string("xprv123").message(),
            "Invalid extended key string");
  EXPECT_EQ(ExtendedKey::from_extended_key_string(typo).message(),
            "Base58 decode error: invalid checksum");
  // 'l' is not a base58 character.
  EXPECT_EQ(ExtendedKey::from_extended_key_string("zprvl").message(),
            "Base58 decode error: invalid base58 character");
  // A short text that still starts with "zprv" and carries a valid checksum: only the low
  // digits change when the checksum bytes are replaced.
  auto short_bytes = *base58_decode("zprv" + std::string(60, '2'));
  short_bytes.resize(short_bytes.size() - 4);
  auto sum = chain_checksum(short_bytes);
  short_bytes.insert(short_bytes.end(), sum.begin(), sum.end());
  std::string short_text = base58_encode(short_bytes);
  ASSERT_EQ(short_text.substr(0, 4), "zprv");
  EXPECT_EQ(ExtendedKey::from_extended_key_string(short_text).message(), "failed to cut payload");
}

// Writes each limb of an F6 coordinate in base 10, in the order of f.c. That is the form
// build_master_pubkey_export and master_pubkey_to_zpub take for x and y.
std::vector<std::string> decimal(const chain::cheetah::F6& f) {
  std::vector<std::string> out;
  for (uint64_t c : f.c) out.push_back(std::to_string(c));
  return out;
}

TEST(MasterPubkeyExport, ExactBytesOfTheChainsFile) {
  auto key = ExtendedKey::from_extended_key_string(kV1Zprv);
  ASSERT_TRUE(key.ok());
  auto x = decimal(key->public_key.x);
  auto y = decimal(key->public_key.y);
  auto bytes = build_master_pubkey_export(x, y, key->chain_code);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  EXPECT_EQ(to_hex(*bytes),
            "71010fae4e0c80017d4061a4f4f2085568af365b330b27ceebb38cd058af3ac2d7b185670617fe74902db2"
            "65a99cd03d5828621335627de392fda3d11387e1252a09532862b6ec73a90edeeb9b82b5b709f1119c125f"
            "9f7e9ad391461f490b8e2ec973d0136f56a2021040263a04bb89abd24b0e71540a02003dd6e6d69fe0a700"
            "dc7ca6f7cb683de57018");
  // Building a zpub from the exported coordinates and chain code gives back kV1Zpub exactly.
  EXPECT_EQ(master_pubkey_to_zpub(x, y, key->chain_code).value(), kV1Zpub);
  // Both builders reject a 31-byte chain code with the same message.
  EXPECT_EQ(master_pubkey_to_zpub(x, y, std::span(key->chain_code).first(31)).message(),
            "expected a 32-byte chain code");
  EXPECT_EQ(build_master_pubkey_export(x, y, std::span(key->chain_code).first(31)).message(),
            "expected a 32-byte chain code");
}

}  // namespace
}  // namespace quillory::keys
