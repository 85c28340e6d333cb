#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "vectors.hpp"

namespace quillory::chain::cheetah {
namespace {

std::vector<uint8_t> read_fixture(const std::string& relative) {
  std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/chain/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SignedEntry {
  PkhSignatureEntry entry;
  Digest signature_hash;
};

std::vector<SignedEntry> fixture_entries() {
  Arena arena;
  auto bytes = read_fixture("v1/raw-tx.jam");
  auto noun = cue(arena, bytes);
  EXPECT_TRUE(noun.ok());
  auto tx = decode_raw_tx_v1(arena, *noun);
  EXPECT_TRUE(tx.ok()) << tx.message();
  std::vector<SignedEntry> out;
  for (const auto& spend_entry : tx->spends.items) {
    const auto* spend = std::get_if<SpendV1>(&spend_entry.spend);
    if (!spend) continue;
    Digest hash = signature_hash(arena, spend_entry.spend);
    for (const auto& entry : spend->witness.signatures.items) out.push_back({entry, hash});
  }
  return out;
}

TEST(ChainFixture, EverySignatureVerifiesAndEveryKeyHashesToItsPkh) {
  auto entries = fixture_entries();
  ASSERT_FALSE(entries.empty());
  for (const auto& [entry, hash] : entries) {
    Point key = to_point(entry.pubkey);
    EXPECT_EQ(public_key_hash(key), entry.pkh);
    EXPECT_EQ(public_key_hash(key), pubkey_hash(entry.pubkey));
    EXPECT_TRUE(in_subgroup(key));
    EXPECT_TRUE(verify_pkh_entry(entry, hash));
  }
}

TEST(ChainFixture, OneBitChangesAreRejected) {
  for (const auto& [entry, hash] : fixture_entries()) {
    for (int limb = 0; limb < 5; ++limb) {
      Digest changed = hash;
      changed.limbs[limb] ^= 1;
      EXPECT_FALSE(verify_pkh_entry(entry, changed)) << "digest limb " << limb;
    }
    for (int limb = 0; limb < 8; ++limb) {
      PkhSignatureEntry c = entry;
      c.signature.chal[limb] ^= 1u << (limb * 3 % 32);
      EXPECT_FALSE(verify_pkh_entry(c, hash)) << "challenge limb " << limb;
      PkhSignatureEntry s = entry;
      s.signature.sig[limb] ^= 1u << (limb * 5 % 32);
      EXPECT_FALSE(verify_pkh_entry(s, hash)) << "response limb " << limb;
    }
    for (int coordinate = 0; coordinate < 6; ++coordinate) {
      PkhSignatureEntry k = entry;
      k.pubkey.x[coordinate] ^= 1;
      EXPECT_FALSE(verify_pkh_entry(k, hash)) << "key x" << coordinate;
      // Even with the pkh recomputed for the changed key, the signature fails.
      k.pkh = public_key_hash(to_point(k.pubkey));
      EXPECT_FALSE(verify_pkh_entry(k, hash)) << "key x" << coordinate << " with its own pkh";
    }
  }
}

TEST(ChainFixture, OurSignaturesOverTheFixturesHashVerify) {
  auto entries = fixture_entries();
  ASSERT_FALSE(entries.empty());
  const Digest& hash = entries.front().signature_hash;
  auto ours = sign_pkh_entry(test::hex_scalar(test::kV1PrivateKey), hash);
  ASSERT_TRUE(ours.ok()) << ours.message();
  EXPECT_EQ(ours->pkh, from_b58(test::kV1Address).value());
  EXPECT_TRUE(verify_pkh_entry(*ours, hash));
  // The entry survives the witness encoding and decoding.
  Arena arena;
  auto decoded = decode_signature(arena, encode(arena, ours->signature));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, ours->signature);
}

}  // namespace
}  // namespace quillory::chain::cheetah
