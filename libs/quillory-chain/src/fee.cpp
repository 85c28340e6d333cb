/*
 * Computes transaction fees from the word counts of note data and witnesses. count_words walks the
 * spends. When bythos_active holds, it counts seed note data after transaction_outputs merges
 * seeds into one output per lock root; otherwise it counts per seed. Witness words are always
 * counted per spend. minimum_fee prices those counts by a rule that also switches on bythos_active
 * and never returns less than kMinFee, while fee_paid sums the fees the spends declare. Counting
 * reports overflow as an error, whereas pricing and fee sums saturate at the uint64 maximum.
 */
#include "quillory/chain/fee.hpp"

#include <algorithm>
#include <limits>
#include <map>

namespace quillory::chain {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// These clamp to the uint64 maximum instead of wrapping, so an absurd count gives the highest fee
// rather than a small wrapped one.
uint64_t sat_add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
uint64_t sat_mul(uint64_t a, uint64_t b) { return (b != 0 && a > kMax / b) ? kMax : a * b; }

Result<uint64_t> checked_add(uint64_t a, uint64_t b, const char* overflow) {
  if (a > kMax - b) return fail(overflow);
  return a + b;
}

const Seeds& seeds_of(const Spend& spend) {
  return std::visit([](const auto& s) -> const Seeds& { return s.seeds; }, spend);
}

uint64_t fee_of(const Spend& spend) {
  return std::visit([](const auto& s) { return s.fee; }, spend);
}

// Compares digests limb by limb with the first limb most significant, so outputs can be keyed by
// lock root.
struct DigestKey {
  bool operator()(const Digest& a, const Digest& b) const { return a.limbs < b.limbs; }
};

Result<uint64_t> words_of_entries(const Arena& arena, const std::vector<NoteDataEntry>& entries) {
  constexpr const char* kOverflow = "note-data word count overflow";
  // Starts at 1 for the list's end, and each entry adds 1 plus its value's words, so values of 3
  // and 4 words give 1+4+5 = 10.
  uint64_t total = 1;
  for (const auto& e : entries) {
    auto w = word_count(arena, e.value);
    if (!w) return w.error();
    auto sum = checked_add(total, 1, kOverflow);
    if (!sum) return sum;
    sum = checked_add(*sum, *w, kOverflow);
    if (!sum) return sum;
    total = *sum;
  }
  return total;
}

// Atom counts of the witness parts, from their structure: a digest has 5 atoms, a public key 13,
// a signature 16, and a canonical tree of k nodes has k + 1 empty subtrees.
constexpr uint64_t kDigestWords = 5;
constexpr uint64_t kPubkeyWords = 13;
constexpr uint64_t kSignatureWords = 16;

// Each element costs its 5 digest atoms plus one, plus one more for the tree's end, so a 2-element
// set gives 2*6+1 = 13.
uint64_t set_words(const ZTree<Digest>& set) { return set.size() * (kDigestWords + 1) + 1; }

// A bound costs 2 when present and 1 when absent, so a range with only a min gives 3.
uint64_t range_words(const TimelockRange& r) { return (r.min ? 2 : 1) + (r.max ? 2 : 1); }

uint64_t condition_words(const SpendCondition& condition) {
  uint64_t total = 1;  // the list's terminating 0
  for (const auto& p : condition) {
    switch (p.kind) {
      case PrimitiveKind::kPkh:
        total += 2 + set_words(p.hashes);
        break;
      case PrimitiveKind::kTim:
        total += 1 + range_words(p.relative) + range_words(p.absolute);
        break;
      case PrimitiveKind::kHax:
        total += 1 + set_words(p.hashes);
        break;
      case PrimitiveKind::kBrn:
        total += 2;
        break;
    }
  }
  return total;
}

Result<uint64_t> witness_words(const Arena& arena, const Spend& spend) {
  if (const auto* v0 = std::get_if<SpendV0>(&spend)) {
    // A V0 witness is only its signatures, at 30 words each, plus a terminator.
    return v0->signatures.size() * (kPubkeyWords + kSignatureWords + 1) + 1;
  }
  const auto& w = std::get<SpendV1>(spend).witness;
  const auto& proof = w.proof;
  // Adds 1 when the proof is full, then the condition, a digest with one extra atom, five atoms
  // per path step and a terminator.
  uint64_t total = (proof.full ? 1 : 0) + condition_words(proof.condition) + 1 + kDigestWords +
                   proof.path.size() * kDigestWords + 1;
  total += w.signatures.size() * (kDigestWords + kPubkeyWords + kSignatureWords + 1) + 1;
  // Preimages count like a set of digests, plus each preimage's own noun words, and that count can
  // fail.
  uint64_t preimages = w.preimages.size() * (kDigestWords + 1) + 1;
  for (const auto& e : w.preimages.items) {
    auto words = word_count(arena, e.preimage);
    if (!words) return words.error();
    preimages += *words;
  }
  return total + preimages + 1;  // + tim
}

}  // namespace

Result<uint64_t> note_data_words(const Arena& arena, const NoteData& data) {
  return words_of_entries(arena, data.items);
}

std::vector<const Seed*> seeds_in_processing_order(const Spends& spends) {
  std::vector<const Seed*> out;
  // Takes spends in tap order, then each spend's seeds in tap order. The pointers point into
  // spends and stay valid only while it is alive and unchanged.
  for (int i : tap_order(spends.shape)) {
    const Seeds& seeds = seeds_of(spends.items[i].spend);
    for (int j : tap_order(seeds.shape)) out.push_back(&seeds.items[j]);
  }
  return out;
}

std::vector<Output> transaction_outputs(const Spends& spends) {
  std::vector<Output> outputs;
  std::map<Digest, std::size_t, DigestKey> by_root;
  std::vector<std::map<uint64_t, Noun>> merged;
  for (const Seed* seed : seeds_in_processing_order(spends)) {
    // Outputs keep the order in which their lock root is first seen, and later seeds with the same
    // root add to that output.
    auto [it, fresh] = by_root.try_emplace(seed->lock_root, outputs.size());
    if (fresh) {
      outputs.push_back(Output{seed->lock_root, 0, {}, false});
      merged.emplace_back();
    }
    Output& out = outputs[it->second];
    // The check runs before the saturating add, so the gift stays at the maximum and the flag
    // records that it was clipped.
    if (out.gift > kMax - seed->gift) out.gift_overflow = true;
    out.gift = sat_add(out.gift, seed->gift);
    // When several seeds set a key, the later seed in processing order wins. The entries then come
    // out in ascending key order.
    for (const auto& e : seed->note_data.items) merged[it->second][e.key] = e.value;
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const auto& [key, value] : merged[i]) outputs[i].note_data.push_back({key, value});
  }
  return outputs;
}

Result<WordCounts> count_words(const Arena& arena, const Spends& spends,
                               std::optional<uint64_t> height) {
  WordCounts counts;
  // From the bythos height, a key repeated across seeds of one lock root is counted once. Before
  // it, each seed's data counts separately.
  if (bythos_active(height)) {
    for (const auto& output : transaction_outputs(spends)) {
      auto w = words_of_entries(arena, output.note_data);
      if (!w) return w.error();
      auto sum = checked_add(counts.seed_words, *w, "seed word count overflow");
      if (!sum) return sum.error();
      counts.seed_words = *sum;
    }
  } else {
    for (const auto& entry : spends.items) {
      for (const auto& seed : seeds_of(entry.spend).items) {
        auto w = note_data_words(arena, seed.note_data);
        if (!w) return w.error();
        auto sum = checked_add(counts.seed_words, *w, "seed word count overflow");
        if (!sum) return sum.error();
        counts.seed_words = *sum;
      }
    }
  }
  for (const auto& entry : spends.items) {
    auto w = witness_words(arena, entry.spend);
    if (!w) return w.error();
    auto sum = checked_add(counts.witness_words, *w, "witness word count overflow");
    if (!sum) return sum.error();
    counts.witness_words = *sum;
  }
  return counts;
}

uint64_t minimum_fee(const WordCounts& words, std::optional<uint64_t> height) {
  uint64_t fee = 0;
  if (bythos_active(height)) {
    // Witness words are divided by kWitnessWordDivisor after the saturating multiply. Before
    // bythos, both kinds cost double.
    fee = sat_add(sat_mul(kCostPerWord, words.seed_words),
                  sat_mul(kCostPerWord, words.witness_words) / kWitnessWordDivisor);
  } else {
    const uint64_t price = 2 * kCostPerWord;
    fee = sat_add(sat_mul(price, words.seed_words), sat_mul(price, words.witness_words));
  }
  // Even zero words cost kMinFee.
  return std::max(fee, kMinFee);
}

uint64_t fee_paid(const Spends& spends) {
  uint64_t total = 0;
  // Saturates instead of failing.
  for (const auto& entry : spends.items) total = sat_add(total, fee_of(entry.spend));
  return total;
}

}  // namespace quillory::chain
