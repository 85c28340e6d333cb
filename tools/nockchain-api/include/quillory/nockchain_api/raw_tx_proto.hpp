#pragma once

#include "nockchain/common/v2/blockchain.pb.h"
#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

namespace quillory::nockchain_api {

// The request form of a raw version-1 transaction, as the node reads it back: the proof
// version set to %full for full lock proofs (left unset otherwise), note-data values and
// preimages as jams, unset timelock bounds absent. Version-0 spends are refused
// ("version-0 spends cannot be sent").
Result<nockchain::common::v2::RawTransaction> raw_tx_to_proto(const chain::Arena& arena,
                                                              const chain::RawTransactionV1& tx);

void set_hash(nockchain::common::v1::Hash& out, const chain::Digest& digest);

}  // namespace quillory::nockchain_api
