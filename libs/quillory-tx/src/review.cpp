/*
 * Builds JSON summaries of a version-1 transaction draft as one viewer sees it, and a labelled
 * tree view of any transaction. review_draft decodes the jam and derives the viewer's refund root
 * from a single-key lock over the viewer's hash. It then summarises each spend's multisig state,
 * and reviews each output, adding its gift to either the refund or the external total.
 * labelled_tree turns the finished JSON into a tree of label, value and children nodes, which is
 * stored back into the review.
 */
#include "quillory/tx/review.hpp"

#include <algorithm>
#include <variant>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/note_json.hpp"
#include "quillory/tx/fee.hpp"
#include "quillory/tx/planner.hpp"

namespace quillory::tx {

using chain::Digest;
using nlohmann::json;

namespace {

// True when `who` is among the primitive's listed hashes; the threshold m plays no part here.
bool lists(const chain::LockPrimitive& pkh, const Digest& who) {
  return std::find(pkh.hashes.items.begin(), pkh.hashes.items.end(), who) != pkh.hashes.items.end();
}

json multisig_input(const chain::SpendEntry& entry, const Digest& viewer) {
  // Every field starts false or zero, so a spend that is not version 1, or whose revealed
  // condition has no pkh primitive, still yields an entry, with present false.
  json out = {{"name", note_name_text(entry.name)},
              {"present", false},
              {"we_authorized", false},
              {"we_signed", false},
              {"threshold", 0},
              {"total", 0},
              {"signatures", 0}};
  const auto* spend = std::get_if<chain::SpendV1>(&entry.spend);
  const auto* pkh = spend ? chain::pkh_primitive(spend->witness.proof.condition) : nullptr;
  if (!pkh) return out;
  const auto& signatures = spend->witness.signatures.items;
  out["present"] = true;
  out["we_authorized"] = lists(*pkh, viewer);
  // Checked against the signature entries themselves, independently of whether the viewer is
  // listed in the lock.
  out["we_signed"] =
      std::any_of(signatures.begin(), signatures.end(),
                  [&](const chain::PkhSignatureEntry& e) { return e.pkh == viewer; });
  out["threshold"] = pkh->m;
  out["total"] = pkh->hashes.size();
  out["signatures"] = signatures.size();
  return out;
}

// An output as the viewer reads it. The lock its note data reveals counts only when it hashes
// to the output's root; a single-key lock is shown as its key's address.
json output_review(const chain::Arena& arena, const chain::Output& output, const Digest& refund) {
  std::optional<chain::Lock> lock;
  json bridge = nullptr;
  for (const auto& entry : output.note_data) {
    if (entry.key == chain::kNoteDataLockKey) {
      auto decoded = chain::decode_lock_data(arena, entry.value);
      // A decoded lock whose root differs from the output's is ignored, leaving lock_verified
      // false and the recipient as the root's base58.
      if (decoded && chain::lock_root(*decoded) == output.lock_root) lock = std::move(*decoded);
    } else if (entry.key == chain::kNoteDataBridgeKey) {
      if (auto to = chain::bridge_address(arena, entry.value)) bridge = chain::evm_address_hex(*to);
    }
  }
  std::string recipient = chain::to_b58(output.lock_root);
  std::size_t branches = 0;
  if (lock) {
    // Filler conditions are not counted as branches: one real condition padded with two fillers
    // gives branches 1, not an or-lock.
    const Digest filler = chain::spend_condition_digest(chain::filler_condition());
    for (const auto& c : lock->conditions) {
      if (chain::spend_condition_digest(c) != filler) ++branches;
    }
    const auto& only = lock->conditions.front();
    const auto* pkh = chain::pkh_primitive(only);
    // The address shortcut needs one real branch whose first condition is a single pkh primitive
    // with m 1 and one hash; anything else keeps the lock root.
    if (branches == 1 && only.size() == 1 && pkh && pkh->m == 1 && pkh->hashes.size() == 1)
      recipient = chain::to_b58(pkh->hashes.items.front());
  }
  return {{"recipient_b58", recipient},
          {"gift", output.gift},
          {"is_refund", output.lock_root == refund},
          {"bridge_evm_addr", bridge},
          // Withdrawals from Base are paid by the bridge's own notes; a draft only deposits.
          {"bridge_withdrawal", false},
          {"or_lock", branches > 1},
          {"lock_verified", lock.has_value()}};
}

}  // namespace

// Objects give one child per member. Arrays get a value such as "2 items", and children named by
// an object's string "name" or by "#1", "#2"… in order. Strings are kept, other scalars are dumped
// as JSON text, and null stays null. For example, [{"name":"a"}, 5] gives children "a" and "#2",
// the latter with value "5".
json labelled_tree(std::string_view label, const json& value) {
  json node = {{"label", label}, {"value", nullptr}, {"children", json::array()}};
  if (value.is_object()) {
    for (const auto& [key, item] : value.items())
      node["children"].push_back(labelled_tree(key, item));
  } else if (value.is_array()) {
    node["value"] = std::to_string(value.size()) + (value.size() == 1 ? " item" : " items");
    for (std::size_t i = 0; i < value.size(); ++i) {
      const json& item = value[i];
      const bool named = item.is_object() && item.contains("name") && item["name"].is_string();
      node["children"].push_back(labelled_tree(
          named ? item["name"].get<std::string>() : "#" + std::to_string(i + 1), item));
    }
  } else if (value.is_string()) {
    node["value"] = value;
  } else if (!value.is_null()) {
    node["value"] = value.dump();
  }
  return node;
}

Result<json> review_draft(std::span<const uint8_t> jam, std::string_view viewer_address) {
  auto viewer = chain::from_b58(viewer_address);
  if (!viewer) return fail("invalid viewer address: " + viewer.message());
  auto tx = chain::decode_transaction_jam(jam);
  if (!tx) return tx.error();
  auto& d = **tx;
  if (d.form == chain::TransactionForm::kRawTransactionV0)
    return fail("review requires a version-1 transaction");
  // An output counts as a refund only when its lock root equals exactly this single-key root of
  // the viewer.
  const Digest refund = chain::lock_root(single_key_lock(d.arena, *viewer));
  json review = {{"input_count", d.spends.size()}, {"fee_total", chain::fee_paid(d.spends)}};
  json inputs = json::array();
  for (const auto& entry : d.spends.items) inputs.push_back(multisig_input(entry, *viewer));
  uint64_t external = 0;
  uint64_t refunded = 0;
  json outputs = json::array();
  for (const auto& output : chain::transaction_outputs(d.spends)) {
    auto shown = output_review(d.arena, output, refund);
    auto& total = shown["is_refund"].get<bool>() ? refunded : external;
    // Saturating, so a huge sum of gifts clamps instead of wrapping.
    total = saturating_add(total, output.gift);
    outputs.push_back(std::move(shown));
  }
  review["external_total"] = external;
  review["refund_total"] = refunded;
  review["multisig_inputs"] = std::move(inputs);
  review["outputs"] = std::move(outputs);
  // Built before "tree" is added, so the tree never contains itself.
  review["tree"] = labelled_tree("Draft " + chain::to_b58(d.id), review);
  return review;
}

// Unlike review_draft, accepts any decoded form, version 0 included, and needs no viewer.
Result<json> inspect_tx(std::span<const uint8_t> jam) {
  auto tx = chain::decode_transaction_jam(jam);
  if (!tx) return tx.error();
  return labelled_tree("Transaction", inspection(**tx));
}

}  // namespace quillory::tx
