#pragma once

#include <cstdint>
#include <vector>

#include "nockchain/common/v2/blockchain.pb.h"
#include "quillory/result.hpp"

namespace quillory::devnet {

// The jam of the raw-transaction noun rebuilt from the request's raw_tx, as the node's server
// rebuilds it: canonical maps and sets, timelock bounds of 0 read as none, the lock proof full
// exactly when lmp_version is set. A failure carries the node's detail text ("Hash is missing
// field: belt_1", "Invalid value: invalid lmp version", ...).
Result<std::vector<uint8_t>> raw_tx_jam_from(const nockchain::common::v2::RawTransaction& raw);

}  // namespace quillory::devnet
