#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "quillory/chain/tx_file.hpp"
#include "quillory/result.hpp"

// What a transaction shows a person before they sign or send it.
namespace quillory::tx {

// The inspection result: the chain's transaction view (chain/tx_view.hpp) with each spend's and
// output's lock reduced to its key-hash threshold, {"pkh": {"m", "pubkeyHashes"}}, or left out
// when the lock has no key-hash primitive.
nlohmann::json inspection(const chain::DecodedTransaction& tx);

// A draft reviewed by the holder of `viewer_address`: {"input_count", "external_total",
// "refund_total", "fee_total", "multisig_inputs": [{"name", "present", "we_authorized",
// "we_signed", "threshold", "total", "signatures"}], "outputs": [{"recipient_b58", "gift",
// "is_refund", "bridge_evm_addr", "bridge_withdrawal", "or_lock", "lock_verified"}], "tree"}.
// An output is the viewer's refund when it pays the viewer's single-key lock.
Result<nlohmann::json> review_draft(std::span<const uint8_t> jam, std::string_view viewer_address);

// The inspection of any transaction form as a tree of {"label", "value", "children"} nodes.
Result<nlohmann::json> inspect_tx(std::span<const uint8_t> jam);

// Any JSON value as labelled nodes: objects by key, lists by position (or an item's "name"),
// scalars as their text.
nlohmann::json labelled_tree(std::string_view label, const nlohmann::json& value);

}  // namespace quillory::tx
