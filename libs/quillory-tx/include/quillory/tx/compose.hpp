#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"

// The advanced composer: unsigned drafts from any source lock (a key, an m-of-n lock, a lock of
// several branches) to outputs under any lock the wallet builds (multi-signature, time, hash,
// hashed-timelock branches, burns), planned by the same planner as every payment.
//
// The input is JSON text:
//   {"source_pkh": address (for an m-of-n source, the root of that lock),
//    "notes": [{"name_first", "name_last", "origin_page", "assets", "version", "note_data"}],
//    "outputs": [{"recipient": address | {"m", "pkhs"}, "amount", "timelock": {"rel_min",
//                 "rel_max", "abs_min", "abs_max"}, "hashlock": [commitment], "burn": bool,
//                 "lock_root_only": bool, "or_branches": [branch]}],
//    "manual_inputs": null | false | true (every note given) | ["FIRST/LAST", ...],
//    "current_height", "coinbase_rel_min", "bythos_phase", "base_fee", "input_fee_divisor",
//    "min_fee", "source_multisig": {"m", "pkhs"},
//    "source_or_lock": {"branches": [branch], "spend_branch", "preimages": [[byte, ...]]}}
// where a branch is {"recipient", "timelock", "hashlock", "burn"}. The fee settings, when
// given, must be the network's; the composer prices with the network's rules only.
namespace quillory::tx {

struct ComposedTransactionV1 {
  std::vector<uint8_t> wallet_jam;
  std::vector<uint8_t> raw_jam;
  std::string tx_id;
  // {"tx_id", "inputs_used": [name], "total_fees", "spends": [{"name", "fee", "refund",
  //  "outputs": [{"lock_root", "gift"}]}], "outputs": [{"lock_root", "gift"}]}
  std::string summary_json;
};

// Chooses the fewest inputs (largest first) that pay the outputs and the fee; any manual
// selection in the input is ignored.
Result<ComposedTransactionV1> compose_tx_v1_min_inputs(std::string_view input_json);

// Spends the manual inputs as given (none: chooses like compose_tx_v1_min_inputs).
Result<ComposedTransactionV1> compose_tx_v1_unsigned(std::string_view input_json);

// The base58 lock root an output pays: `description_json` is an address text, a multisig
// recipient {"m", "pkhs"}, or a whole output specification.
Result<std::string> compose_tx_v1_recipient_address(std::string_view description_json);

}  // namespace quillory::tx
