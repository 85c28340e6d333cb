/*
 * Checks the chain's transaction types against known digests and encodings: lock roots and note
 * names built from pkh, hax, tim and brn primitives, lock Merkle proofs, version-one and
 * version-zero raw transactions read from jammed files, note data, and the decoders' error
 * messages. Most tests build values in an Arena, hash or encode them, and compare the base58 text
 * of each digest with an expected string, so any change to a hashing or encoding order shows up as
 * a mismatch. RawTxV1Fixture decodes one file per test and keeps a pointer into its only spend for
 * the test bodies to read. The order tests build one set from differently ordered inputs and
 * require identical nouns and digests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

using testing::read_fixture;
using testing::without_padding;

// Digests are compared as base58 text so that expected values can be written as literals.
std::string b58(const Digest& d) { return to_b58(d); }
// value() is called unchecked, so every literal passed here must parse as a base58 digest.
Digest from(const char* text) { return from_b58(text).value(); }

// Three digests reused by the cases below as public-key hashes in pkh, as hashes in hax and as
// inputs to last_name.
const char* kA = "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";
const char* kB = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const char* kBR = "AcsPkuhXQoGeEsF91yynpm1kcW17PQ2Z1MEozgx7YnDPkZwrtzLuuqd";

// Builders of primitives for the lock vectors.
struct LockKit {
  // The digest sets that pkh and hax build are made in this arena, so the kit has to live as long
  // as the primitives it hands out.
  Arena arena;
  LockPrimitive pkh(uint64_t m, std::vector<const char*> keys) {
    std::vector<Digest> ds;
    for (auto k : keys) ds.push_back(from(k));
    // The aggregate is kind, threshold m, key set, then two bound pairs that only tim fills, left
    // empty here.
    return {PrimitiveKind::kPkh, m, make_digest_set(arena, ds).value(), {}, {}};
  }
  LockPrimitive hax(std::vector<const char*> keys) {
    // A hax primitive reuses the pkh layout with m set to 0 and only its kind swapped, so it
    // carries just the hash set.
    auto p = pkh(0, std::move(keys));
    p.kind = PrimitiveKind::kHax;
    return p;
  }
  static LockPrimitive tim(std::optional<uint64_t> rmin, std::optional<uint64_t> rmax,
                           std::optional<uint64_t> amin, std::optional<uint64_t> amax) {
    // The first pair holds rmin and rmax, the second amin and amax; a nullopt leaves that bound
    // unset, which hashes differently from 0 (compare the all-none case with tim(0, none, none,
    // none)).
    return {PrimitiveKind::kTim, 0, {}, {rmin, rmax}, {amin, amax}};
  }
  static LockPrimitive brn() { return {PrimitiveKind::kBrn, 0, {}, {}, {}}; }
  // make_lock(...).value() fails for fewer than 1 or more than 16 conditions, so every case passed
  // here must stay in that range.
  static std::string root(std::vector<SpendCondition> conditions) {
    return b58(lock_root(make_lock(std::move(conditions)).value()));
  }
};

// Each case is a lock written as conditions, each condition a list of primitives. Pairs of cases
// that differ only in primitive order (pkh before tim versus tim before pkh) or condition order
// (kB then kA) have different roots, so both orders are part of the hash and must not be
// normalized.
TEST(Locks, RootsMatchTheChain) {
  LockKit k;
  // One name for an unset bound keeps the tim arguments aligned and readable.
  const auto none = std::nullopt;
  const SpendCondition c1{k.pkh(1, {kA})};
  const SpendCondition c3{LockKit::tim(3, 10, 20, none)};
  const SpendCondition c4{k.hax({kA, kB})};
  struct Case {
    std::vector<SpendCondition> lock;
    const char* root;
  };
  const Case cases[] = {
      {{c1}, "DKrgXqE8bXR1uBZ3t4vU13m2KquGCDbnn1PeoPL7dxSHTucGPFDPt53"},
      {{{k.pkh(2, {kA, kB})}}, "4eMAT3BuhLPjYFronoYJ9RSLVSgveCL3nQB7RHSLZzjBTiYCxEzkzEH"},
      {{c3}, "66FLtgznHvE7v4Fi4wZ6aA9EzsPD6pfaL3qL85apJuiBF8unRKXVsor"},
      {{c4}, "4kwz3RMCacfRXY3ydNoQ1tsUKuzaBEzGSpX9GpSWf8T3Rj24Ucuj6v4"},
      {{c1, c3}, "e3qeUqDf6ZTkayiiQDpKpax6RqXMBAMRLtrppvL41EdyJYFj743ZKB"},
      {{c1, c3, c4}, "6ezbUN1ozEvZi9TUGVN1pY2TcCJc5KWoCzjj519ihE6LGupvJpnysjo"},
      {{{k.pkh(2, {kA, kB}), LockKit::tim(5, 15, 25, none), k.hax({kA, kBR})},
        {k.hax({kB}), LockKit::tim(none, 8, none, 40), k.pkh(1, {kB})},
        {k.pkh(1, {kA}), LockKit::tim(2, none, 30, 60), k.hax({kA, kB})},
        {LockKit::tim(1, 4, 50, 90), k.hax({kA}), k.pkh(1, {kA, kB})}},
       "DaNZuUK5iHhkCiDt3UShiNbz79TLdoLyNs3dKjTX1yzEZ7tjwjzbe8U"},
      {{{LockKit::brn()}}, "BqGWyWaX2penYFsTeM4m4dH5gQAirpx5H2Rs4MX1jWoQ7Nv7T6eS8tP"},
      {{{LockKit::tim(none, none, none, none)}},
       "4m1QkCG933gs1eRcPYx5tkiPnwYDuWfnLDDFm92qfUgXcQVEdPsp5d1"},
      {{{LockKit::tim(0, none, none, none)}},
       "6m3pUbWTfqkkJhzCAHJNKiJLCPmWurvvLToZuw78N5utmtAdQdkrEPo"},
      {{{LockKit::tim(20, none, 3, 10)}},
       "3Xx1Lk88ftAj1Aw6pqor6EL2rE9jBQXqq2FUnAFAgoazqN3hoP25GmU"},
      {{{k.pkh(1, {kA}), LockKit::tim(none, none, 100, none)}},
       "SPgav1QgoxBxjCZeZ19F9kMycSjNm8WXs72JM81No3XPUawfXRDFUM"},
      {{{LockKit::tim(none, none, 100, none), k.pkh(1, {kA})}},
       "34eq6T2JPssuRpD7TLp4uDDW88angSieDA7t93R7rvqNPSWqWMLYr1G"},
      {{{k.pkh(0, {kA})}}, "BCw3mPiHKcCv4r9nVGMnG3fcr1SN8CEp58Pk89wK2PuDUYYCvdjdCvB"},
      {{{k.pkh(1, {kB})}, {k.pkh(1, {kA})}},
       "8voRThQzd5eCEz4UprvZerSSccZFk5yCbwP3objc3VS4FM2WxePC8Af"},
      {{{k.pkh(1, {kA})},
        {k.pkh(1, {kB})},
        {LockKit::tim(none, none, 100, none)},
        {k.hax({kA})},
        {k.pkh(2, {kA, kB})}},
       "J1yerdN6Ju2BegazrKKLFsX9Jq21mU3w7B7bnKA4hAKfyfc3d1Njay"},
      {{{k.pkh(3, {"7pGXggKU1AWk3d3wqX2kpKUatTqT68Cv8SQfGzGRQvJvYnQBvagSSjT",
                   "8Mc1U7kdujhPoEwog1BfNsFDtRp8St8UQCHk84iaLdhP4cX9a2CT1MU",
                   "DAvp9ffoyNTBqAudZN29qc6s8GZfvvvAGvAfEFrqQsCVgSSSkg1SaSm",
                   "9LK7wEcQsmRpEot4qFaV9bwjSE9ZD6tB1kWbgNsFkDa2LEpvBV9WGY3"})}},
       "9EhcJiGhAPcWLYrR9DL4ZPjU2Z9XT6FT2ZFkEEwmSQv7ES2TMC7p6Up"},
  };
  // Every lock is rebuilt through LockKit::root, so a case with no conditions or more than 16
  // would stop at value() instead of comparing.
  for (const auto& c : cases) EXPECT_EQ(LockKit::root(c.lock), c.root);
  // Names: first name of L1, the fund notes' first name, last names by coinbase flag.
  EXPECT_EQ(b58(first_name(from("DKrgXqE8bXR1uBZ3t4vU13m2KquGCDbnn1PeoPL7dxSHTucGPFDPt53"))),
            "6ejfvkjpAaoCeXECbp6iMKWJBEyiCeM7NQbbFge9s2ijboN7LvVT5c4");
  // The fund lock pairs a one-of-one pkh with a tim whose only set bound is rmin = 100; its first
  // name is pinned to the chain's value.
  const auto fund =
      make_lock({{k.pkh(1, {"9EhcJiGhAPcWLYrR9DL4ZPjU2Z9XT6FT2ZFkEEwmSQv7ES2TMC7p6Up"}),
                  LockKit::tim(100, none, none, none)}})
          .value();
  EXPECT_EQ(b58(first_name(lock_root(fund))),
            "8TvVfU7sbFoY8qV53ffUdBag7Kcqw8LXjsnYgY71nQ1biWE6giRYzkn");
  // The two last names differ only in the boolean flag, and the expected names differ, so the flag
  // is hashed in.
  EXPECT_EQ(b58(last_name({from(kA), false})),
            "BhyucyH63YRZPca8ZWZUMgPKpbF5AY38QaaYcF1dY2ymQQx3DF448Pr");
  EXPECT_EQ(b58(last_name({from(kA), true})),
            "6Exf3cYGYtFxodNWBEjRB1dYBgDT797T9wbYLnsh7EmQUrv2qo6SKLs");
}

// Building checks the condition count before anything else and reports the count it got; encoding
// and decoding are checked by comparing roots rather than fields.
TEST(Locks, BuildingRefusesEmptyAndOversizedListsAndEncodesTheTree) {
  // Zero is refused with the count in the message; 17 gives the same text with 17, so 1 through 16
  // is the accepted range.
  EXPECT_EQ(make_lock({}).message(), "a lock requires 1 through 16 conditions, got 0");
  EXPECT_EQ(make_lock(std::vector<SpendCondition>(17, filler_condition())).message(),
            "a lock requires 1 through 16 conditions, got 17");
  // Sixteen is the upper bound and is kept as given.
  auto sixteen = make_lock(std::vector<SpendCondition>(16, filler_condition()));
  ASSERT_TRUE(sixteen.ok());
  EXPECT_EQ(sixteen->conditions.size(), 16u);
  LockKit k;
  const auto lock =
      make_lock({{k.pkh(1, {kA})}, {LockKit::tim(3, 10, 20, std::nullopt)}, {k.hax({kA, kB})}})
          .value();
  const Noun noun = encode(k.arena, lock);
  auto back = decode_lock(k.arena, noun);
  ASSERT_TRUE(back.ok()) << back.message();
  // Comparing roots checks that decode_lock restores every condition, since any changed primitive
  // changes the root.
  EXPECT_EQ(lock_root(*back), lock_root(lock));
  // A three-condition lock encodes with head 4, matching the four leaves that build_lock_proof
  // reaches for the same lock below; a head of 3 is refused by decode_lock in the Decoding test.
  EXPECT_EQ(*k.arena.as_u64(k.arena.head(noun)), 4u);
}

// Proofs for the three-condition lock are built for each leaf, then checked against the lock's
// first name, at every wrong axis and with full cleared.
TEST(LockProofs, BuildAndCheckForEveryConditionOfAFourLeafLock) {
  LockKit k;
  const auto lock =
      make_lock({{k.pkh(1, {kA})}, {LockKit::tim(3, 10, 20, std::nullopt)}, {k.hax({kA, kB})}})
          .value();
  const Digest first = first_name(lock_root(lock));
  EXPECT_EQ(b58(first), "3s5uLGju3Z228xVMT6WJFNfVrB5eLgmcnHZU1b82igo6CRtFNyq8Hfc");
  // Index 3 lies past the three conditions yet still builds a proof that checks, so the lock is a
  // tree of four leaves.
  for (std::size_t i = 0; i < 4; ++i) {
    auto proof = build_lock_proof(lock, i);
    ASSERT_TRUE(proof.ok());
    // Leaf i sits at axis 12 + i, e.g. leaf 2 at 14 (binary 1110), three steps below the root,
    // which matches a path of 3 digests.
    EXPECT_EQ(proof->axis, 12 + i);
    EXPECT_EQ(proof->path.size(), 3u);
    EXPECT_TRUE(check_lock_proof(*proof, first).ok());
    // Every other axis from 4 through 31 must fail with "invalid proof path", so the check binds
    // the path to its axis.
    for (uint64_t axis = 4; axis < 32; ++axis) {
      if (axis == proof->axis) continue;
      auto moved = *proof;
      moved.axis = axis;
      EXPECT_EQ(check_lock_proof(moved, first).message(), "invalid proof path");
    }
    // With full cleared the same proof is refused with "invalid proof axis" for this four-leaf
    // lock.
    auto stub = *proof;
    stub.full = false;
    EXPECT_EQ(check_lock_proof(stub, first).message(), "invalid proof axis");
  }
  auto third = build_lock_proof(lock, 2).value();
  EXPECT_EQ(b58(lock_proof_digest(third)),
            "8b8bmi14deka1CkTJJH6jSBJ6VTU2ArbpdZuZKKRnQWGEB4pnkunTS7");
  // Checking against kA instead of the lock's first name fails with the authorization message, so
  // a proof is tied to the name of the input it spends.
  EXPECT_EQ(check_lock_proof(third, from(kA)).message(), "lock proof does not authorize the input");

  // A single-condition lock gives different proof digests with full set and cleared, yet the
  // cleared proof still checks against that lock's first name.
  const auto single = make_lock({{k.pkh(1, {kA})}}).value();
  auto proof = build_lock_proof(single, 0).value();
  EXPECT_EQ(b58(lock_proof_digest(proof)),
            "45sKndCLtoRcrtv3RADHnvzcD8DwmzVxUE4Lvmto2fbQjabM2wnTTvr");
  proof.full = false;
  EXPECT_EQ(b58(lock_proof_digest(proof)),
            "6Vug3KX5MoLmfQ5FWZRtuaqLbfDtNZvn6pQACszKZNH2b5j7s91LtfD");
  EXPECT_TRUE(check_lock_proof(proof, first_name(lock_root(single))).ok());
}

// The aggregate is full, condition, axis, a digest and the path; the axis is hashed only when full
// is set.
TEST(LockProofs, StubIgnoresTheAxisAndFullHashesIt) {
  LockKit k;
  LockMerkleProof proof{false, {k.pkh(2, {kA, kB})}, 1, from(kA), {from(kB)}};
  const auto stub1 = lock_proof_digest(proof);
  // With full false, axes 1 and 7 give the same digest.
  proof.axis = 7;
  EXPECT_EQ(lock_proof_digest(proof), stub1);
  EXPECT_EQ(b58(stub1), "AehTT2JgByccJ7EqUw93MoS4DVRDvEkAFYxeYnXkrzvTLDjZov8qYRk");
  proof.full = true;
  EXPECT_EQ(b58(lock_proof_digest(proof)),
            "9LdGgxHU98a33ihpaiXZKLfuutTjdPjczqc4gWojLDQ3ZUuBURJ62Qi");
  // With full true, axes 7 and 1 give different digests.
  proof.axis = 1;
  EXPECT_EQ(b58(lock_proof_digest(proof)),
            "26yC5Q3AGC1SaDPMrXZoojoZtsDadmyXQuJQCWbE47ipijTNUYpyGAq");
}

// Decodes v1/raw-tx.jam into tx before each test and requires exactly one spend of kind SpendV1.
class RawTxV1Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = read_fixture("v1/raw-tx.jam");
    noun = cue(arena, bytes).value();
    auto decoded = decode_raw_tx_v1(arena, noun);
    // A fatal failure here stops SetUp and gtest skips the test body.
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    tx = std::move(*decoded);
    ASSERT_EQ(tx.spends.size(), 1u);
    // std::get throws if the spend is not a SpendV1; spend points into tx.spends and stays valid
    // only while tx is not reassigned.
    spend = &std::get<SpendV1>(tx.spends.items[0].spend);
  }
  Arena arena;
  std::vector<uint8_t> bytes;
  Noun noun;
  RawTransactionV1 tx;
  const SpendV1* spend = nullptr;
};

// The stored id must equal the one recomputed from the spends, and re-encoding the whole
// transaction must give the file's bytes.
TEST_F(RawTxV1Fixture, IdSignatureHashAndReencoding) {
  EXPECT_EQ(b58(tx.id), "6Qok6ehnBaxMopHHHXM8Efwv7Yf29phVFNodoWWw9xEmwYnxapddmjN");
  EXPECT_EQ(transaction_id(arena, tx.spends), tx.id);
  EXPECT_EQ(b58(signature_hash(arena, tx.spends.items[0].spend)),
            "QafbuviTjvaA2NuwP3VhDw8N3TY8R8KE9PMm4uumgyFJy7nUK6Cf3e");
  EXPECT_EQ(b58(witness_digest(arena, spend->witness)),
            "6v81e5521EJjeaWUbkFhi342Bi42hjE9KHR9VaFK5Jwpjq7EhXKPUit");
  EXPECT_EQ(b58(seeds_digest(arena, spend->seeds)),
            "3GGGuE4xND2apqvHX7mFnRXcmWCqiQuPkgAWfXbruJJTkYaDuECKPq2");
  // Chain files end in zero padding, which a fresh jam does not write, so the comparison trims it
  // first.
  EXPECT_EQ(jam(arena, encode(arena, tx)), without_padding(bytes));
}

// The witness proof is full, sits at axis 6 and checks against the first part of the spend's name;
// every signature and preimage in it is verified.
TEST_F(RawTxV1Fixture, ProofSignersAndPreimageCheck) {
  const auto& w = spend->witness;
  EXPECT_TRUE(w.proof.full);
  EXPECT_EQ(w.proof.axis, 6u);
  EXPECT_EQ(b58(spend_condition_digest(w.proof.condition)),
            "8LCjwBTFX5zzx1m19TAJ9hF5qDXznn8pvfJuwcvjFaG6et7aS92d3UY");
  EXPECT_TRUE(check_lock_proof(w.proof, tx.spends.items[0].name.first).ok());
  ASSERT_EQ(w.signatures.size(), 2u);
  // The signed hash is built from the seeds and fee alone, so altering a signature leaves it
  // unchanged, as the signature test below shows.
  const Digest signed_hash = signature_hash(arena, spend->seeds, spend->fee);
  for (const auto& entry : w.signatures.items) {
    // Each entry's pkh must be the hash of its own public key before its signature is verified.
    EXPECT_EQ(pubkey_hash(entry.pubkey), entry.pkh);
    EXPECT_TRUE(cheetah::verify_pkh_entry(entry, signed_hash));
  }
  ASSERT_EQ(w.preimages.size(), 1u);
  const auto& hax = w.preimages.items[0];
  // A preimage entry is valid when hashing its value tree gives its stored hash.
  EXPECT_EQ(hash_value_tree(arena, hax.preimage).value(), hax.hash);
  EXPECT_EQ(b58(hax.hash), "6z9N9nrRGndLJiUjCUD7tDPqgdmTATNygwgNUU6XmK9AqPFZSNwoCUq");
}

// Word counts and fees for the one spend, plus the saturation and empty-input edge cases of
// minimum_fee.
TEST_F(RawTxV1Fixture, WordCountsAndFees) {
  auto words = count_words(arena, tx.spends, std::nullopt);
  ASSERT_TRUE(words.ok()) << words.message();
  EXPECT_EQ(words->seed_words, 5u);
  EXPECT_EQ(words->witness_words, 133u);
  // The fee is the same with no height and with 54000, but 53999 gives 4521984, and count_words
  // also takes that height, so both counting and pricing depend on it.
  EXPECT_EQ(minimum_fee(*words, std::nullopt), 626688u);
  EXPECT_EQ(minimum_fee(*words, 54000), 626688u);
  auto before = count_words(arena, tx.spends, 53999).value();
  EXPECT_EQ(minimum_fee(before, 53999), 4521984u);
  // The spend declares 1024, below the computed minimum; the test only records both numbers.
  EXPECT_EQ(fee_paid(tx.spends), 1024u);
  // Zero seed and witness words still cost 256.
  EXPECT_EQ(minimum_fee({0, 0}, std::nullopt), 256u);
  // A huge seed or witness count saturates to the largest uint64 instead of wrapping.
  EXPECT_EQ(minimum_fee({~uint64_t{0}, 1}, std::nullopt), ~uint64_t{0}) << "saturates";
  EXPECT_EQ(minimum_fee({1, ~uint64_t{0}}, 1), ~uint64_t{0}) << "saturates";
}

// Twelve spends given to make_spends in two different orders must yield the same id and the same
// jammed noun, so the spends' order comes from their contents, not from input order.
TEST_F(RawTxV1Fixture, SpendsInAnyOrderGiveTheSameNounAndId) {
  std::vector<SpendEntry> entries;
  for (uint64_t i = 0; i < 12; ++i) {
    SpendEntry entry = tx.spends.items[0];
    // Setting the first limb of the last name to i gives twelve distinct names from one decoded
    // spend.
    entry.name.last.limbs[0] = i;
    entries.push_back(entry);
  }
  auto forward = make_spends(arena, entries).value();
  std::reverse(entries.begin(), entries.end());
  // Reversing and rotating by 5 gives an order unlike the forward one at every position.
  std::rotate(entries.begin(), entries.begin() + 5, entries.end());
  auto shuffled = make_spends(arena, entries).value();
  EXPECT_EQ(transaction_id(arena, forward), transaction_id(arena, shuffled));
  EXPECT_EQ(jam(arena, encode(arena, forward)), jam(arena, encode(arena, shuffled)));
  // Decoding the encoded spends must keep the id.
  auto decoded = decode_spends(arena, encode(arena, forward));
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  EXPECT_EQ(transaction_id(arena, *decoded), transaction_id(arena, forward));
}

// The id covers the witness, including signatures; the signature hash does not.
TEST_F(RawTxV1Fixture, ChangingASignatureChangesTheIdButNotTheSignatureHash) {
  auto changed = tx;
  auto& s = std::get<SpendV1>(changed.spends.items[0].spend);
  s.witness.signatures.items[0].signature.chal[0] += 1;
  EXPECT_NE(transaction_id(arena, changed.spends), tx.id);
  EXPECT_EQ(signature_hash(arena, changed.spends.items[0].spend),
            signature_hash(arena, tx.spends.items[0].spend));
}

// The version-zero transaction's id is recomputed by legacy_transaction_id, and each of its ten
// inputs has one seed whose parent_hash is the hash of that input's note.
TEST(RawTxV0Fixture, LegacyIdAndParentHashes) {
  Arena arena;
  const auto bytes = read_fixture("v0/raw-tx.jam");
  auto tx = decode_raw_tx_v0(arena, cue(arena, bytes).value());
  ASSERT_TRUE(tx.ok()) << tx.message();
  EXPECT_EQ(b58(tx->id), "8iy4NhFUQXz66MyAdsJ4iwQ7o3mz6AtWqgx633tqhfs8vodbej314Ru");
  EXPECT_EQ(legacy_transaction_id(*tx), tx->id);
  ASSERT_EQ(tx->inputs.size(), 10u);
  for (const auto& input : tx->inputs.items) {
    ASSERT_EQ(input.spend.seeds.size(), 1u);
    EXPECT_EQ(note_hash(input.note), input.spend.seeds.items[0].parent_hash);
  }
  // The stand-alone note is the input with origin page 1.
  Arena note_arena;
  // The stand-alone note file is cued into its own arena.
  auto note = decode_note_v0(note_arena, cue(note_arena, read_fixture("v0/note.jam")).value());
  ASSERT_TRUE(note.ok()) << note.message();
  bool found = false;
  for (const auto& input : tx->inputs.items) {
    // Only the input with origin page 1 is compared; found makes the test fail if no input has
    // that page.
    if (input.note.origin_page == 1) {
      found = true;
      EXPECT_EQ(note_hash(*note), input.spend.seeds.items[0].parent_hash);
    }
  }
  EXPECT_TRUE(found);
}

// The version-one note file is a list of two notes; each hashes to a known value and re-encoding
// both gives the file's bytes.
TEST(NoteFixtures, VersionOneNotesDecodeAndHash) {
  Arena arena;
  const auto bytes = read_fixture("v1/note.jam");
  const Noun list = cue(arena, bytes).value();
  auto items = read_list(arena, list);
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 2u);
  const char* hashes[] = {"9D97P6TqjpKLSX5GBpvtGgv32kxoTLGz2Y4sdN9FGbayvGgd4mKTa7U",
                          "6XjpJs9rpAhpbocrVf7dPEGC3dTNMXLdzKACUwN71H4aKh6CBGYewdG"};
  std::vector<Noun> reencoded;
  for (std::size_t i = 0; i < 2; ++i) {
    auto note = decode_note_v1(arena, (*items)[i]);
    ASSERT_TRUE(note.ok()) << note.message();
    EXPECT_EQ(b58(note_hash(arena, *note)), hashes[i]);
    reencoded.push_back(encode(arena, *note));
  }
  // Rebuilding the list from the re-encoded notes and jamming it checks the encoding of each note
  // and the list framing together.
  EXPECT_EQ(jam(arena, arena.list(reencoded)), without_padding(bytes));
}

// Only checks that the timelock file cues to a cell whose head equals a default Noun.
TEST(NoteFixtures, TimelockIntentDecodes) {
  Arena arena;
  const Noun noun = cue(arena, read_fixture("v0/timelock.jam")).value();
  ASSERT_TRUE(noun.is_cell());
  EXPECT_EQ(arena.head(noun), Noun());
}

// make_note_data refuses one key with two different values but accepts the same pair twice,
// refuses key 0, and refuses an atom that is too large.
TEST(NoteData, RefusesConflictsEmptyKeysAndUnbasedValues) {
  Arena arena;
  const uint64_t memo = 0x6f6d656d;
  EXPECT_EQ(make_note_data(arena, {{memo, arena.atom(1)}, {memo, arena.atom(2)}}).message(),
            "conflicting note-data values");
  EXPECT_TRUE(make_note_data(arena, {{memo, arena.atom(1)}, {memo, arena.atom(1)}}).ok());
  EXPECT_EQ(make_note_data(arena, {{0, arena.atom(1)}}).message(), "empty note-data key");
  // The same atom is refused as a hash limb with "hash exceeds field size" in the Decoding test
  // below.
  EXPECT_EQ(make_note_data(arena, {{memo, arena.atom(18446744069414584321ULL)}}).message(),
            "noun contains an unbased atom");
  // A key with a default Noun value is accepted and hashes to a known digest.
  auto d13 = make_note_data(arena, {{0x6e616863, Noun()}, {0x70636572, arena.atom(11)}});
  ASSERT_TRUE(d13.ok());
  EXPECT_EQ(b58(note_data_digest(arena, *d13)),
            "D5924gpYWHPbXCUAETZNsrn4pSXQcro81gzC7aa1JYWekn3BRCyZJk2");
  auto d14 = make_note_data(arena, {{memo, arena.cell(arena.atom(1), arena.atom(2))}});
  EXPECT_EQ(b58(note_data_digest(arena, *d14)),
            "CGANcKTkxwiVDRgdRACCWYFPegcXaaeu4SHSprGNKFsbL3TrCWVyXvm");
  // Reading follows the chain: an empty key decodes.
  const Noun with_empty_key = arena.tuple({arena.cell(Noun(), arena.atom(5)), Noun(), Noun()});
  // Decoding accepts an empty key that building refuses, so the reader does not apply every rule
  // of make_note_data.
  EXPECT_TRUE(decode_note_data(arena, with_empty_key).ok());
}

// Each malformed noun is paired with a decoder and the exact error it must produce.
TEST(Decoding, RefusesMalformedShapes) {
  Arena a;
  const Noun d = digest_noun(a, from(kA));
  const Noun name = a.tuple({d, d, Noun()});
  struct Case {
    Noun noun;
    Result<int> (*decode)(const Arena&, Noun);
    const char* message;
  };
  // Each lambda wraps a typed decoder as Result<int>, keeping only the error, so one table can
  // hold decoders of different result types.
  auto prim = [](const Arena& ar, Noun n) -> Result<int> {
    auto r = decode_primitive(ar, n);
    if (!r) return r.error();
    return 0;
  };
  auto proof = [](const Arena& ar, Noun n) -> Result<int> {
    auto r = decode_lock_proof(ar, n);
    if (!r) return r.error();
    return 0;
  };
  auto raw = [](const Arena& ar, Noun n) -> Result<int> {
    auto r = decode_raw_tx_v1(ar, n);
    if (!r) return r.error();
    return 0;
  };
  auto nm = [](const Arena& ar, Noun n) -> Result<int> {
    auto r = decode_name(ar, n);
    if (!r) return r.error();
    return 0;
  };
  auto lock = [](const Arena& ar, Noun n) -> Result<int> {
    auto r = decode_lock(ar, n);
    if (!r) return r.error();
    return 0;
  };
  // A one-element list holding a brn primitive, used as a well-formed condition inside the
  // malformed outer shapes.
  const Noun condition = a.list(std::vector<Noun>{a.cell(a.atom(kTagBrn), Noun())});
  const Case cases[] = {
      {a.cell(a.atom(kTagBrn), a.atom(1)), prim, "burn payload must be zero"},
      {a.cell(a.atom(0x6161), Noun()), prim, "invalid lock primitive tag"},
      {a.tuple({a.atom(kTagFull + 1), condition, a.atom(1), d, Noun()}), proof,
       "full proof tag must be %full"},
      {a.tuple({a.atom(2), d, Noun()}), raw, "invalid raw transaction version or ID"},
      {a.tuple(
           {d,
            a.tuple({a.atom(1), a.atom(2), a.atom(3), a.atom(4), a.atom(18446744069414584321ULL)}),
            Noun()}),
       nm, "hash exceeds field size"},
      {a.tuple({d, d, a.atom(1)}), nm, "malformed note name: expected a terminating 0"},
      {a.cell(a.atom(3), a.cell(condition, condition)), lock, "malformed lock: invalid tag"},
  };
  // Each case must fail, and with exactly its own message.
  for (const auto& c : cases) {
    auto r = c.decode(a, c.noun);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.message(), c.message);
  }
  (void)name;
}

// Builds two bad inputs: a witness taken from the real transaction but with a nonzero fourth
// element, and a signature with a limb past 32 bits.
TEST(Decoding, WitnessTimMustBeZeroAndSignatureLimbsFit32Bits) {
  Arena arena;
  const auto bytes = read_fixture("v1/raw-tx.jam");
  const Noun tx = cue(arena, bytes).value();
  // [1 id spends]: spends root node [[name spend] l r]; spend [1 witness seeds fee].
  const Noun spends = arena.tail(arena.tail(tx));
  // The path below follows the layout in the comment above; a change to the encoding of spends or
  // witness breaks these head and tail steps.
  const Noun entry = arena.head(spends);
  const Noun spend = arena.tail(entry);
  const Noun witness = arena.head(arena.tail(spend));
  const Noun lmp = arena.head(witness);
  const Noun sigs = arena.head(arena.tail(witness));
  const Noun hax = arena.head(arena.tail(arena.tail(witness)));
  // The first three parts come from the real witness, so only the fourth element, set to 1, can
  // cause the refusal.
  const Noun bad_witness = arena.tuple({lmp, sigs, hax, arena.atom(1)});
  EXPECT_EQ(decode_witness(arena, bad_witness).message(), "witness tim must be 0 (~)");
  SchnorrSignature s;
  // 1 << 32 is the smallest value that does not fit in 32 bits.
  s.chal[3] = uint64_t{1} << 32;
  EXPECT_EQ(decode_signature(arena, encode(arena, s)).message(),
            "signature limb does not fit in 32 bits");
}

// Six seeds, made distinct by the first limb of lock_root and the last limb of parent_hash, must
// encode and hash alike in forward and reverse order.
TEST(Seeds, OrderOfInsertionDoesNotMatter) {
  Arena arena;
  std::vector<Seed> seeds;
  for (uint64_t i = 1; i <= 6; ++i) {
    Seed s;
    s.lock_root = {{i, 2, 3, 4, 5}};
    s.gift = 1000 * i;
    s.parent_hash = {{9, 9, 9, 9, i}};
    seeds.push_back(s);
  }
  auto forward = make_seeds(arena, seeds).value();
  std::reverse(seeds.begin(), seeds.end());
  auto backward = make_seeds(arena, seeds).value();
  EXPECT_EQ(jam(arena, encode(arena, forward)), jam(arena, encode(arena, backward)));
  EXPECT_EQ(seeds_digest(arena, forward), seeds_digest(arena, backward));
}

}  // namespace
}  // namespace quillory::chain
