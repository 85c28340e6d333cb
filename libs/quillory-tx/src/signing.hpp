#pragma once

#include <functional>

#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

namespace quillory::tx::detail {

// Signs, with `key`, each version-1 spend that `wanted` accepts, whose revealed condition
// lists the key's hash, that the key has not signed and that holds fewer signatures than its
// threshold. Returns the number of spends signed.
Result<uint64_t> sign_spends(chain::Arena& arena, chain::Spends& spends,
                             const chain::cheetah::Scalar& key,
                             const std::function<bool(const chain::Name&)>& wanted);

// The same spends without any signature.
chain::Spends strip_signatures(const chain::Spends& spends);

}  // namespace quillory::tx::detail
