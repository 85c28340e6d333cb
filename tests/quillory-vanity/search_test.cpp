/*
 * Tests the mnemonic vanity search: 256-bit entropy values are walked in counter order, each
 * stands for a 24-word phrase and its wallet address, and each address is checked against compiled
 * prefix masks. start sets the counter before batch or prepare reads it. MnemonicSearch tests
 * candidates in batches on one PBKDF2 kernel and reports a match, no match, or exhaustion;
 * run_mnemonic_search spreads this over threads, with an attempt limit, a stop flag and progress
 * callbacks; MnemonicGpuFeed writes HMAC key blocks for GPU lanes and verifies lanes afterwards.
 * Matches pass through verify_mnemonic_match, whose key document the tests compare with the
 * wallet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/sha2.hpp"
#include "quillory/keys/wallet.hpp"
#include "quillory/vanity/gpu_feed.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/parallel_search.hpp"

namespace quillory::vanity {
namespace {

// A phrase and the address the chain's own wallet gives it (the key tests' vector).
const std::string kPhrase =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";
const std::string kAddress = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

// The 256 entropy bits of a 24-word phrase.
Entropy entropy_of(const std::string& phrase) {
  // Packs each word's 11-bit index, most significant bit first, into the array; 24 words carry 264
  // bits and the loop stops at 256, dropping the last word's low 8 bits, which for a 24-word
  // phrase are the checksum.
  Entropy out{};
  std::size_t bit = 0;
  std::size_t pos = 0;
  while (pos < phrase.size() && bit < 256) {
    // On the last word find returns npos, which min clamps to the end of the phrase.
    std::size_t end = std::min(phrase.find(' ', pos), phrase.size());
    const auto& list = keys::bip39_english();
    // lower_bound needs the word list sorted and gives a word's index only if the word is present;
    // an unknown word would yield its insertion point instead.
    auto index =
        std::lower_bound(list.begin(), list.end(), phrase.substr(pos, end - pos)) - list.begin();
    for (int b = 10; b >= 0 && bit < 256; --b, ++bit)
      if ((index >> b) & 1) out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    pos = end + 1;
  }
  return out;
}

// Subtracts a small k from the big-endian 256-bit value, starting at the last byte and carrying a
// borrow of 1 forward until a byte does not borrow. Example: ...00 01 minus 5 turns the last byte
// into 0xFC, and the 0x00 before it becomes 0xFF and borrows again.
Entropy minus(Entropy e, std::uint8_t k) {
  for (std::size_t i = e.size(); i-- > 0;) {
    bool borrow = e[i] < k;
    e[i] = static_cast<std::uint8_t>(e[i] - k);
    if (!borrow) break;
    k = 1;
  }
  return e;
}

TEST(MnemonicSearch, FindsTheKnownPhraseWhereTheCounterReachesIt) {
  // Start a few candidates before the known phrase, asking for its whole address: every
  // kernel must walk the counter, derive each lane and stop on exactly that candidate.
  auto masks = compile_prefix(kAddress, false);
  ASSERT_TRUE(masks.ok());
  // Each kernel available here must give the same counter walk and the same stopping candidate.
  for (const auto& kernel : available_pbkdf2_kernels()) {
    MnemonicSearch search(*masks, kernel);
    // Starting five below the phrase's entropy makes it the sixth candidate, so exactly 6 are
    // tested; the cap of 20 makes a broken kernel fail rather than loop on.
    search.start(minus(entropy_of(kPhrase), 5));
    std::size_t tested = 0;
    BatchResult batch;
    do {
      batch = search.batch(64);
      tested += batch.tested;
    } while (batch.status == BatchStatus::no_match && tested < 20);
    ASSERT_EQ(batch.status, BatchStatus::match) << kernel.name;
    EXPECT_EQ(tested, 6u) << kernel.name;
    EXPECT_EQ(search.match_address(), kAddress);
    EXPECT_EQ(search.match_entropy(), entropy_of(kPhrase));
    // The match is checked once more from its entropy and address, and its JSON key document must
    // carry the phrase and the address.
    auto verified = verify_mnemonic_match(search.match_entropy(), *masks, search.match_address());
    ASSERT_TRUE(verified.ok()) << verified.message();
    auto doc = nlohmann::json::parse(verified->key_document.str());
    EXPECT_EQ(doc["mnemonic"], kPhrase);
    EXPECT_EQ(doc["pkh"], kAddress);
  }
}

TEST(MnemonicSearch, EveryLaneGivesTheStraightforwardAddress) {
  // Masks that no address matches make a batch test all of its candidates, so the count equals the
  // kernel's lane count.
  auto masks = unmatchable_masks();
  Entropy start{};
  start.fill(0xa5);
  for (const auto& kernel : available_pbkdf2_kernels()) {
    MnemonicSearch search(masks, kernel);
    search.start(start);
    auto batch = search.batch(kernel.lanes);
    EXPECT_EQ(batch.status, BatchStatus::no_match);
    EXPECT_EQ(batch.tested, kernel.lanes);
  }
  // The lanes' addresses themselves: a prefix equal to the full reference address of the
  // third candidate matches there and nowhere before.
  Entropy third = start;
  // The third candidate is start + 2; with 0xa5 in the last byte no carry reaches the byte before.
  third[31] = static_cast<std::uint8_t>(third[31] + 2);
  // The full address of that candidate, used as a prefix, matches only that candidate, so batch(8)
  // stops after testing 3.
  auto wanted = compile_prefix(reference_candidate_address(third), false);
  ASSERT_TRUE(wanted.ok());
  MnemonicSearch search(*wanted, best_pbkdf2_kernel());
  search.start(start);
  auto batch = search.batch(8);
  EXPECT_EQ(batch.status, BatchStatus::match);
  EXPECT_EQ(batch.tested, 3u);
  EXPECT_EQ(search.match_entropy(), third);
}

TEST(MnemonicSearch, TheLastEntropyEndsTheRange) {
  Entropy last{};
  last.fill(0xff);
  MnemonicSearch search(unmatchable_masks(), best_pbkdf2_kernel());
  // The counter must not wrap past the all-0xff entropy: the first batch stops short of 64, and
  // the next reports exhaustion.
  search.start(minus(last, 1));
  auto batch = search.batch(64);
  EXPECT_EQ(batch.status, BatchStatus::no_match);
  EXPECT_EQ(batch.tested, 2u);  // 2^256 - 2 and 2^256 - 1
  EXPECT_EQ(search.batch(64).status, BatchStatus::exhausted);
}

TEST(MnemonicSearch, VerificationRefusesAnAddressTheWalletDoesNotGive) {
  auto masks = compile_prefix("9", false);
  ASSERT_TRUE(masks.ok());
  auto entropy = entropy_of(kPhrase);
  // A changed address (the second character dropped, so '9' still leads) is refused with the
  // verification message, and so is the right address when the masks do not fit it.
  EXPECT_TRUE(verify_mnemonic_match(entropy, *masks, kAddress).ok());
  auto wrong = verify_mnemonic_match(entropy, *masks, "9" + kAddress.substr(2));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.message(), kVerificationFailedMessage);
  auto other_prefix = compile_prefix("A", false);
  EXPECT_FALSE(verify_mnemonic_match(entropy, *other_prefix, kAddress).ok());
}

TEST(ParallelSearch, FindsOneVerifiedMatchThatTheWalletReproduces) {
  for (bool insensitive : {false, true}) {
    // Each run has to end in a match for both modes and both single-character prefixes.
    for (std::string prefix : {"2", "e"}) {
      SearchOptions options;
      options.masks = *compile_prefix(prefix, insensitive);
      options.threads = 2;
      std::atomic<bool> stop{false};
      auto outcome = run_mnemonic_search(options, stop, {});
      ASSERT_TRUE(outcome.ok()) << outcome.message();
      ASSERT_EQ(outcome->kind, SearchOutcome::Kind::match);
      const auto& match = *outcome->match;
      auto doc = nlohmann::json::parse(match.key_document.str());
      // The wallet rebuilt from the document's mnemonic must give the same public key as the
      // match, and the document's secret key text must equal the wallet's.
      auto wallet = keys::Wallet::from_key(doc["mnemonic"].get<std::string>());
      ASSERT_TRUE(wallet.ok());
      EXPECT_EQ(wallet->public_key, match.pkh);
      EXPECT_EQ(doc["pkh"], match.pkh);
      EXPECT_EQ(doc["secret_key_base58"], wallet->private_key.str());
      EXPECT_TRUE(address_matches(options.masks, match.pkh)) << prefix << " " << match.pkh;
      EXPECT_GE(outcome->attempts, 1u);
    }
  }
}

TEST(ParallelSearch, AnAttemptLimitIsNeverOvershot) {
  // With two threads, the count must equal the limit exactly, including a limit below the thread
  // count.
  for (std::uint64_t limit : {1u, 5u, 19u}) {
    SearchOptions options;
    options.masks = unmatchable_masks();
    options.threads = 2;
    options.max_attempts = limit;
    std::atomic<bool> stop{false};
    auto outcome = run_mnemonic_search(options, stop, {});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->kind, SearchOutcome::Kind::limit);
    EXPECT_EQ(outcome->attempts, limit);
  }
}

TEST(ParallelSearch, StopEndsTheSearchWithoutAMatch) {
  SearchOptions options;
  options.masks = unmatchable_masks();
  options.threads = 2;
  // A short interval makes progress reports arrive quickly; setting stop in the third callback
  // must end the run with no match and no fourth report.
  options.progress_interval_seconds = 0.05;
  std::atomic<bool> stop{false};
  int reports = 0;
  auto outcome = run_mnemonic_search(options, stop, [&](const SearchProgress& progress) {
    EXPECT_GE(progress.seconds, 0.0);
    if (++reports == 3) stop = true;
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->kind, SearchOutcome::Kind::stopped);
  EXPECT_FALSE(outcome->match.has_value());
  EXPECT_EQ(reports, 3);
}

// Views the string's bytes without copying, so the span is valid only while the string lives.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(MnemonicGpuFeed, HandsOutKeyBlocksInCounterOrderAndVerifiesTheirLanes) {
  auto masks = compile_prefix(kAddress, false);
  ASSERT_TRUE(masks.ok());
  MnemonicGpuFeed feed(*masks);
  // Starting one below the phrase's entropy puts the phrase in lane 1 of the three blocks
  // prepared.
  feed.start(minus(entropy_of(kPhrase), 1));
  std::vector<std::uint8_t> blocks(3 * kGpuKeyBlockBytes);
  auto prepared = feed.prepare(3, blocks);
  ASSERT_TRUE(prepared.ok()) << prepared.message();
  EXPECT_EQ(*prepared, 3u);
  // The phrase is longer than an HMAC block, so the GPU gets its SHA-512, zero-padded.
  ASSERT_GT(kPhrase.size(), kGpuKeyBlockBytes);
  auto hashed = keys::sha512(bytes_of(kPhrase));
  std::vector<std::uint8_t> expected(hashed.begin(), hashed.end());
  expected.resize(kGpuKeyBlockBytes, 0);
  // Lane 1's block starts kGpuKeyBlockBytes into the shared buffer.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), blocks.begin() + kGpuKeyBlockBytes));
  // reference recomputes one prepared lane's address and digest; verify must reach the same digest
  // and return that lane's match.
  auto reference = feed.reference(1);
  ASSERT_TRUE(reference.ok());
  EXPECT_EQ(reference->address, kAddress);
  auto verified = feed.verify(1);
  ASSERT_TRUE(verified.ok()) << verified.message();
  EXPECT_EQ(verified->match.pkh, kAddress);
  EXPECT_EQ(verified->digest, reference->digest);
  EXPECT_FALSE(feed.verify(0).ok());  // its address does not match the prefix
  // Only lanes 0 to 2 were prepared, so lane 3 is refused.
  EXPECT_FALSE(feed.reference(3).ok());
}

TEST(MnemonicGpuFeed, ShortPhrasesAreTheKeyBlockItself) {
  std::array<std::uint8_t, kGpuKeyBlockBytes> block{};
  block.fill(0xAA);
  const std::string phrase = "zoo zoo zoo";
  // A phrase that fits the block is copied as is, and the rest of the block is zeroed over the
  // 0xAA fill.
  hmac_key_block(phrase, block);
  EXPECT_TRUE(std::equal(phrase.begin(), phrase.end(), block.begin()));
  EXPECT_TRUE(std::all_of(block.begin() + static_cast<std::ptrdiff_t>(phrase.size()), block.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST(MnemonicGpuFeed, StopsAtTheEndOfTheRangeAndRefusesBadCounts) {
  auto masks = compile_prefix("2", false);
  ASSERT_TRUE(masks.ok());
  MnemonicGpuFeed feed(*masks);
  Entropy last{};
  last.fill(0xFF);
  // Three candidates remain, so a request for four prepares three, the next gets none, and a count
  // of zero or above kGpuMaxLanes is an error rather than an empty result.
  feed.start(minus(last, 2));
  std::vector<std::uint8_t> blocks(4 * kGpuKeyBlockBytes);
  auto first = feed.prepare(4, blocks);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, 3u);
  auto after = feed.prepare(4, blocks);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, 0u);
  std::vector<std::uint8_t> none;
  EXPECT_FALSE(feed.prepare(0, none).ok());
  std::vector<std::uint8_t> too_many((kGpuMaxLanes + 1) * kGpuKeyBlockBytes);
  EXPECT_FALSE(feed.prepare(kGpuMaxLanes + 1, too_many).ok());
}

TEST(PointCandidate, WalksFromTheSeedAndRefusesKeysThatWouldLeaveTheGroup) {
  std::array<std::uint8_t, 32> one{};
  one[31] = 1;
  // The seed is a big-endian scalar, so 1 at offset 0 is the generator; its digest[0] takes the
  // low 32 bits of limb 0 of the public key hash and digest[9] the high 32 bits of limb 4.
  auto g = point_candidate(one, 0);
  ASSERT_TRUE(g.ok()) << g.message();
  const auto generator_digest = chain::cheetah::public_key_hash(chain::cheetah::generator());
  EXPECT_EQ(g->digest[0], static_cast<std::uint32_t>(generator_digest.limbs[0]));
  EXPECT_EQ(g->digest[9], static_cast<std::uint32_t>(generator_digest.limbs[4] >> 32));
  std::array<std::uint8_t, 32> two{};
  two[31] = 2;
  // The offset steps the key: seed 1 at offset 1 gives the same digest as seed 2 at offset 0.
  EXPECT_EQ(point_candidate(one, 1)->digest, point_candidate(two, 0)->digest);
  std::array<std::uint8_t, 32> zero{};
  // A zero seed and an all-0xff seed are both refused.
  EXPECT_FALSE(point_candidate(zero, 0).ok());
  std::array<std::uint8_t, 32> high{};
  high.fill(0xFF);
  EXPECT_FALSE(point_candidate(high, 0).ok());
}

}  // namespace
}  // namespace quillory::vanity
