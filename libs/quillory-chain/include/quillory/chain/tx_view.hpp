#pragma once

#include <nlohmann/json.hpp>

#include "quillory/chain/tx_file.hpp"
#include "quillory/chain/types.hpp"

namespace quillory::chain {

// Whether a version-1 spend carries what its revealed condition asks of signers, as the chain
// checks it: for every %pkh primitive exactly m entries, each keyed by a listed hash equal to
// the hash of its public key and holding a signature that verifies over the spend's signature
// hash.
bool signers_complete(const Arena& arena, const SpendV1& spend);

// The summary shown by inspection: {"format", "txId", "feePaid", "spends": [{"name", "fee",
// "sigHash", "signedBy", "isFullySigned", "lock"}], "outputs": [{"lockRoot", "gift", "lock"}]}.
nlohmann::json transaction_view(const DecodedTransaction& tx);

}  // namespace quillory::chain
