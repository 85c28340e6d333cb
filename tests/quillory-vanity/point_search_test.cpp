/*
 * Tests the CPU walk and the key checks of PointSearch. A search is built from compiled prefix
 * masks, sized with reset, given a starting key per lane with set_seed, and walked with cpu_start
 * and cpu_batch, which test the key seed + offset for successive offsets. Each expected address is
 * computed separately by adding the offset to the seed modulo the group order and importing the
 * result as a key. verify_raw and verify_extended rebuild the key at a lane and offset as a key
 * document, and reference exposes the digest the search computes for one candidate.
 */
#include "quillory/vanity/point_search.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/wallet.hpp"

namespace quillory::vanity {
namespace {

using chain::cheetah::Scalar;

// The largest starting key: s + 2^32 - 1 = n - 1.
constexpr std::string_view kLastSeedHex =
    "7af2599b3b3f22d0563fbf0f990a37b5327aa72330157722d443623daed4accf";
// A starting key used where the end of the key range plays no part.
constexpr std::string_view kSeedHex =
    "0f3c5a11d2e47b6890abcdef1234567890fedcba0987654321deadbeefcafe01";

Seed seed_of(std::string_view hex) {
  Seed out{};
  // Parses the hex as a scalar and writes it big-endian; the dereference requires the hex to
  // parse.
  chain::cheetah::scalar_to_be(*chain::cheetah::scalar_from_hex(hex), out);
  return out;
}

Seed plus(const Seed& seed, std::uint64_t k) {
  Seed out{};
  // seed + k modulo the group order, which gives the expected key for offset k without going
  // through the search.
  chain::cheetah::scalar_to_be(
      chain::cheetah::add_mod_order(chain::cheetah::scalar_from_be(seed), Scalar::from_u64(k)),
      out);
  return out;
}

// The address the key import gives 32 key bytes.
std::string imported_address(const Seed& key) {
  return chain::cheetah::address_text(*keys::public_key_from_bytes(key));
}

PrefixMasks masks_of(std::string_view prefix) { return *compile_prefix(prefix, false); }

std::unique_ptr<PointSearch> seeded_search(std::string_view prefix, const Seed& seed) {
  // A one-lane search with lane 0 seeded. Failures are reported with EXPECT, but the search is
  // still returned.
  auto search = std::make_unique<PointSearch>(masks_of(prefix));
  EXPECT_TRUE(search->reset(1).ok());
  EXPECT_TRUE(*search->set_seed(0, seed));
  return search;
}

std::vector<std::string> member_names(const std::string& document) {
  std::vector<std::string> names;
  // ordered_json keeps members in document order, so the names come back in the order they were
  // written.
  const auto json = nlohmann::ordered_json::parse(document);
  for (const auto& item : json.items()) names.push_back(item.key());
  return names;
}

TEST(PointSearch, AcceptsOnlySeedsWhoseWholeRangeIsValidKeys) {
  PointSearch search(masks_of("2"));
  // Lane counts must be 1 to 256, and lane indexes must be below the count.
  EXPECT_EQ(search.reset(0).message(), "Choose between 1 and 256 GPU lanes.");
  EXPECT_FALSE(search.reset(257).ok());
  ASSERT_TRUE(search.reset(256).ok());
  Seed high{};
  high.fill(0xFF);
  // A seed is accepted only if every key from seed to seed + 2^32 - 1 is valid. Zero fails and 1
  // passes. kLastSeedHex is the largest seed that passes, one more fails, and all-0xFF bytes fail.
  const std::vector<std::pair<Seed, bool>> cases = {
      {Seed{}, false},
      {seed_of("1"), true},
      {seed_of(kLastSeedHex), true},
      {plus(seed_of(kLastSeedHex), 1), false},
      {high, false},
  };
  // set_seed reports a refused seed as a false value; a lane out of range is an error instead.
  for (const auto& [seed, accepted] : cases) EXPECT_EQ(*search.set_seed(255, seed), accepted);
  EXPECT_FALSE(search.set_seed(256, seed_of("1")).ok());
  EXPECT_FALSE(search.reference(1, 0).ok()) << "an unseeded lane has no candidates";
}

TEST(PointSearch, TheWalkFindsTheCandidateWhoseKeyGivesTheAddress) {
  const Seed seed = seed_of(kSeedHex);
  const std::string target = imported_address(plus(seed, 7));
  auto search = seeded_search(target, seed);
  // A batch before cpu_start fails.
  EXPECT_EQ(search->cpu_batch(1).status, BatchStatus::failed) << "not started";
  ASSERT_TRUE(search->cpu_start().ok());
  // The target sits at offset 7. The first batch tests offsets 0 to 2. The second stops at the
  // match after offsets 3 to 7, five keys, and the attempts count all 8, the match included.
  const auto first = search->cpu_batch(3);
  EXPECT_EQ(first.status, BatchStatus::no_match);
  EXPECT_EQ(first.tested, 3U);
  const auto second = search->cpu_batch(128);
  EXPECT_EQ(second.status, BatchStatus::match);
  EXPECT_EQ(second.tested, 5U);
  EXPECT_EQ(search->cpu_match_offset(), 7U);
  EXPECT_EQ(search->cpu_attempts(), 8U);
}

// Batches of any size give the same candidates in the same order: the match is found at its
// offset with every candidate before it counted once, and the walk goes on after it.
TEST(PointSearch, AnyBatchLimitFindsTheMatchAtItsOffset) {
  const Seed seed = seed_of(kSeedHex);
  constexpr std::uint32_t kTarget = 75;
  // With limit L, the match at 75 falls in batch (75 + L) / L. For L = 7, that is the 11th batch,
  // which starts at 70 and stops at 75 after 6 tests, 75 % 7 + 1.
  for (std::size_t limit : {1U, 7U, 31U, 32U, 33U, 50U, 200U}) {
    SCOPED_TRACE(limit);
    auto search = seeded_search(imported_address(plus(seed, kTarget)), seed);
    ASSERT_TRUE(search->cpu_start().ok());
    BatchResult last;
    std::uint64_t batches = 0;
    do {
      last = search->cpu_batch(limit);
      ++batches;
      ASSERT_LE(last.tested, limit);
    } while (last.status == BatchStatus::no_match && batches <= kTarget);
    EXPECT_EQ(last.status, BatchStatus::match);
    EXPECT_EQ(search->cpu_match_offset(), kTarget);
    EXPECT_EQ(search->cpu_attempts(), kTarget + 1);
    EXPECT_EQ(batches, (kTarget + limit) / limit);
    EXPECT_EQ(last.tested, kTarget % limit + 1);
    EXPECT_EQ(search->cpu_batch(limit).tested, limit) << "the walk resumes after a match";
  }
}

// Resumed anywhere, the walk tests the key s + offset: a target every few offsets is found in
// turn, whatever the walk's batches are.
TEST(PointSearch, ResumedWalksMatchTheKeyAtEachOffset) {
  const Seed seed = seed_of(kSeedHex);
  for (std::uint32_t offset : {0U, 1U, 31U, 32U, 33U, 63U, 64U, 65U, 257U, 1000U}) {
    SCOPED_TRACE(offset);
    auto search = seeded_search(imported_address(plus(seed, offset + 40)), seed);
    // The walk starts at the given offset, so a target 40 offsets further is the 41st key tested.
    ASSERT_TRUE(search->cpu_start(offset).ok());
    const auto found = search->cpu_batch(100);
    EXPECT_EQ(found.status, BatchStatus::match);
    EXPECT_EQ(found.tested, 41U);
    EXPECT_EQ(search->cpu_match_offset(), offset + 40);
  }
}

TEST(PointSearch, ReferenceDigestsAreTheImportedKeysAddresses) {
  const Seed seed = seed_of(kSeedHex);
  auto search = seeded_search("2", seed);
  for (std::uint32_t k : {0U, 1U, 2U, 1000U}) {
    auto reference = search->reference(0, k);
    ASSERT_TRUE(reference.ok()) << reference.message();
    chain::Digest digest{};
    // The reference digest holds ten 32-bit words. They are packed in pairs, low word first, into
    // a Digest's five 64-bit limbs, whose base58 text must equal the imported address.
    for (std::size_t i = 0; i < 5; ++i)
      digest.limbs[i] =
          reference->digest[2 * i] | (std::uint64_t{reference->digest[2 * i + 1]} << 32);
    EXPECT_EQ(chain::to_b58(digest), imported_address(plus(seed, k))) << "offset " << k;
  }
}

TEST(PointSearch, RawDocumentHoldsTheMatchingKey) {
  const Seed seed = seed_of(kSeedHex);
  const Seed key = plus(seed, 7);
  const std::string target = imported_address(key);
  auto search = seeded_search(target, seed);
  auto verified = search->verify_raw(0, 7);
  ASSERT_TRUE(verified.ok()) << verified.message();
  EXPECT_EQ(verified->pkh, target);
  const auto& doc = verified->key_document.str();
  // The raw document has four members in this fixed order, with two-space indentation.
  EXPECT_EQ(member_names(doc), (std::vector<std::string>{"secret_key_hex_be", "secret_key_base58",
                                                         "pkh", "public_key_base58"}));
  const auto json = nlohmann::json::parse(doc);
  EXPECT_EQ(json["secret_key_hex_be"], to_hex(key));
  EXPECT_EQ(json["pkh"], target);
  EXPECT_EQ(doc.substr(0, 4), "{\n  ");
  // Offset 6 gives a different address and fails verification; 0xFFFFFFFF lies past the walk's
  // end.
  EXPECT_EQ(search->verify_raw(0, 6).message(), kKeyVerificationFailedMessage);
  EXPECT_EQ(search->verify_raw(0, 0xFFFFFFFFU).message(), kOffsetExhaustedMessage);
}

TEST(PointSearch, ExtendedDocumentImportsToTheSameAddress) {
  const Seed seed = seed_of(kSeedHex);
  const std::string target = imported_address(plus(seed, 3));
  auto search = seeded_search(target, seed);
  Seed chain_code{};
  chain_code.fill(0xA5);
  // The chain code is filled with 0xA5 bytes. The zprv must import to the target address at depth
  // 0 with that chain code, and the path is m.
  auto verified = search->verify_extended(0, 3, chain_code);
  ASSERT_TRUE(verified.ok()) << verified.message();
  const auto& doc = verified->key_document.str();
  EXPECT_EQ(member_names(doc),
            (std::vector<std::string>{"zprv", "derivation_path", "secret_key_hex_be",
                                      "secret_key_base58", "pkh", "public_key_base58"}));
  const auto json = nlohmann::json::parse(doc);
  EXPECT_EQ(json["derivation_path"], "m");
  const std::string zprv = json["zprv"];
  auto wallet = keys::Wallet::from_key(zprv);
  ASSERT_TRUE(wallet.ok()) << wallet.message();
  EXPECT_EQ(wallet->public_key, target);
  EXPECT_EQ(wallet->private_key.str(), json["secret_key_base58"]);
  auto fields = keys::read_extended_key_strict(zprv);
  ASSERT_TRUE(fields.ok()) << fields.message();
  EXPECT_EQ(fields->chain_code, chain_code);
  EXPECT_EQ(fields->depth, 0);
  EXPECT_EQ(search->verify_extended(0, 4, chain_code).message(), kKeyVerificationFailedMessage);
}

// Offset 2^32 - 2 is the last one tested.
TEST(PointSearch, TheWalkEndsOneBeforeTheLastOffset) {
  // From the last valid seed, starting at kOffsetEnd - 1 leaves one key to test. A run of 55 'z'
  // characters serves as a target that key is not expected to meet, so the walk ends by exhaustion
  // and stays exhausted.
  auto search = seeded_search(std::string(55, 'z'), seed_of(kLastSeedHex));
  ASSERT_TRUE(search->cpu_start(static_cast<std::uint32_t>(kOffsetEnd - 1)).ok());
  const auto last = search->cpu_batch(10);
  EXPECT_EQ(last.status, BatchStatus::exhausted);
  EXPECT_EQ(last.tested, 1U);
  EXPECT_EQ(search->cpu_batch(10).status, BatchStatus::exhausted);
  EXPECT_EQ(search->cpu_attempts(), 1U);
}

// The last tested key, n - 2 at offset 2^32 - 2, is found after a partial batch, and the walk
// then ends.
TEST(PointSearch, TheLastOffsetIsMatchedBeforeTheEnd) {
  const Seed seed = seed_of(kLastSeedHex);
  // Starting 70 offsets before kOffsetEnd, the first batch tests 50 keys. The second tests the
  // remaining 20 and matches at kOffsetEnd - 1, the key n - 2. The next batch tests nothing and
  // reports exhausted, with 70 attempts in all.
  constexpr std::uint32_t kFirst = static_cast<std::uint32_t>(kOffsetEnd - 70);
  auto search = seeded_search(imported_address(plus(seed, kOffsetEnd - 1)), seed);
  ASSERT_TRUE(search->cpu_start(kFirst).ok());
  EXPECT_EQ(search->cpu_batch(50).status, BatchStatus::no_match);
  const auto last = search->cpu_batch(50);
  EXPECT_EQ(last.status, BatchStatus::match);
  EXPECT_EQ(last.tested, 20U);
  EXPECT_EQ(search->cpu_match_offset(), kOffsetEnd - 1);
  const auto after = search->cpu_batch(50);
  EXPECT_EQ(after.status, BatchStatus::exhausted);
  EXPECT_EQ(after.tested, 0U);
  EXPECT_EQ(search->cpu_attempts(), 70U);
}

}  // namespace
}  // namespace quillory::vanity
