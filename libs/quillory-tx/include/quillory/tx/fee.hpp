#pragma once

#include <cstdint>
#include <optional>

#include "quillory/chain/fee.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// The network fee as the wallet prices it: the chain's rule (chain/fee.hpp) over the words of
// a transaction, with the signatures that do not exist yet counted in advance.
namespace quillory::tx {

// Words one signature adds to a version-1 witness (key hash, public key, signature and its
// map node), and to a version-0 signature map.
inline constexpr uint64_t kSignatureWords = 35;
inline constexpr uint64_t kSignatureWordsV0 = 30;

inline uint64_t get_min_network_fee() { return chain::kMinFee; }
inline uint64_t get_base_fee_per_word() { return chain::kCostPerWord; }

// a + b and a * b, stopping at 2^64 - 1 instead of wrapping.
uint64_t saturating_add(uint64_t a, uint64_t b);
uint64_t saturating_mul(uint64_t a, uint64_t b);

// The fee the spends require at `height` (none: the current rules) once `pending_signatures`
// more version-1 signatures are in their witnesses.
Result<uint64_t> required_fee(const chain::Arena& arena, const chain::Spends& spends,
                              std::optional<uint64_t> height, uint64_t pending_signatures = 0);

}  // namespace quillory::tx
