#pragma once

// The inspection result the interface reads: the chain's transaction view with each spend's and
// output's lock reduced to its key-hash threshold, {"pkh": {"m", "pubkeyHashes"}}, or left out
// when the lock has no key-hash primitive.
#include <nlohmann/json.hpp>

#include "quillory/chain/tx_file.hpp"

namespace quillory::wasm {

nlohmann::json inspect_result(const chain::DecodedTransaction& tx);

}  // namespace quillory::wasm
