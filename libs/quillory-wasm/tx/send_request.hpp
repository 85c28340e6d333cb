#pragma once

// The public API's send request for a raw version-1 transaction, in protobuf's JSON mapping
// (nockchain.public.v2.WalletSendTransactionRequest), with the facts the interface needs to
// finish it: each spend's name limbs, version and proof form. The proof version field is left
// unset here; the interface sets it for full proofs after matching every spend by name.
#include <nlohmann/json.hpp>

#include "quillory/chain/tx_file.hpp"
#include "quillory/result.hpp"

namespace quillory::wasm {

// {"txId", "request", "spends": [{"first", "last", "version", "fullProof"}]}. Only the raw
// version-1 form is accepted; a version-0 spend cannot be sent ("version-0 spends cannot be
// submitted").
Result<nlohmann::json> send_request(const chain::DecodedTransaction& tx);

}  // namespace quillory::wasm
