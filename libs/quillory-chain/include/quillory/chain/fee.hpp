#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

inline constexpr uint64_t kBythosHeight = 54000;
inline constexpr uint64_t kMinFee = 256;
inline constexpr uint64_t kCostPerWord = 16384;
inline constexpr uint64_t kWitnessWordDivisor = 4;

// Whether the fee rules from the activation height apply; an unknown height means they do.
inline bool bythos_active(std::optional<uint64_t> height) {
  return !height || *height >= kBythosHeight;
}

// Words of a note-data map as the chain counts them: the atoms of [k1 v1 [k2 v2 ... 0]], so
// 1 + sum over entries of (1 + atoms of the value).
Result<uint64_t> note_data_words(const Arena& arena, const NoteData& data);

// An output of the transaction: all seeds paying one lock root, their gifts summed and their
// note data merged in the chain's processing order (a later seed's value wins on a shared key).
struct Output {
  Digest lock_root;
  uint64_t gift = 0;
  std::vector<NoteDataEntry> note_data;  // merged, keys ascending
  bool gift_overflow = false;
};
// Seeds in processing order: spends in listing order, each spend's seeds in listing order.
std::vector<const Seed*> seeds_in_processing_order(const Spends& spends);
std::vector<Output> transaction_outputs(const Spends& spends);

struct WordCounts {
  uint64_t seed_words = 0;
  uint64_t witness_words = 0;
};
// Seed words per distinct output (per seed before the activation height) and witness words.
Result<WordCounts> count_words(const Arena& arena, const Spends& spends,
                               std::optional<uint64_t> height);

// max(256, 16384 S + floor(16384 W / 4)) from the activation height, otherwise
// max(256, 32768 S + 32768 W); every product and sum saturates at 2^64 - 1.
uint64_t minimum_fee(const WordCounts& words, std::optional<uint64_t> height);

// The fee the spends pay, saturating.
uint64_t fee_paid(const Spends& spends);

}  // namespace quillory::chain
