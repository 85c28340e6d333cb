/*
 * Computes a transaction's minimum fee from its encoded word counts, after first adding the
 * witness words that signatures still to be attached will occupy. All the arithmetic clamps at the
 * largest uint64_t instead of wrapping. Errors from counting pass through unchanged.
 */
#include "quillory/tx/fee.hpp"

#include <limits>

namespace quillory::tx {

namespace {
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  // The product is formed only when b ≤ max / a, so it clamps instead of wrapping.
  if (a != 0 && b > kMax / a) return kMax;
  return a * b;
}

Result<uint64_t> required_fee(const chain::Arena& arena, const chain::Spends& spends,
                              std::optional<uint64_t> height, uint64_t pending_signatures) {
  auto words = chain::count_words(arena, spends, height);
  if (!words) return words.error();
  words->witness_words =
      saturating_add(words->witness_words, saturating_mul(pending_signatures, kSignatureWords));
  return chain::minimum_fee(*words, height);
}

}  // namespace quillory::tx
