/*
 * Turns a decoded transaction into a JSON summary with its format, id, fee paid, one entry per
 * spend and one per output. V0 raw transactions are read from their own inputs and seeds. The
 * other forms are read from the shared spends tree, where each entry may hold a V1 or a V0 spend.
 * Trees are listed in tap order, and signers_complete supplies each V1 spend's isFullySigned.
 */
#include "quillory/chain/tx_view.hpp"

#include <algorithm>

#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/note_json.hpp"

namespace quillory::chain {
namespace {

using nlohmann::json;

std::string name_text(const Name& name) { return to_b58(name.first) + "/" + to_b58(name.last); }

bool contains(const ZTree<Digest>& set, const Digest& d) {
  return std::find(set.items.begin(), set.items.end(), d) != set.items.end();
}

json v0_lock_json(const LockV0& lock) {
  json keys = json::array();
  for (int i : tap_order(lock.pubkeys.shape))
    keys.push_back(to_b58(pubkey_hash(lock.pubkeys.items[i])));
  return {{"m", lock.m}, {"keys", std::move(keys)}};
}

json spend_v1_json(const Arena& arena, const SpendEntry& entry, const SpendV1& spend) {
  json signed_by = json::array();
  for (int i : tap_order(spend.witness.signatures.shape)) {
    signed_by.push_back(to_b58(spend.witness.signatures.items[i].pkh));
  }
  return {{"name", name_text(entry.name)},
          {"fee", spend.fee},
          {"sigHash", to_b58(signature_hash(arena, spend.seeds, spend.fee))},
          {"signedBy", std::move(signed_by)},
          {"isFullySigned", signers_complete(arena, spend)},
          {"lock", condition_to_json(spend.witness.proof.condition)}};
}

// A V0 spend inside a V1-shaped transaction has no sig hash, completeness or lock to show, so
// those fields are null.
json spend_v0_json(const SpendEntry& entry, const SpendV0& spend) {
  json signed_by = json::array();
  for (int i : tap_order(spend.signatures.shape)) {
    signed_by.push_back(to_b58(pubkey_hash(spend.signatures.items[i].pubkey)));
  }
  return {{"name", name_text(entry.name)},    {"fee", spend.fee},         {"sigHash", nullptr},
          {"signedBy", std::move(signed_by)}, {"isFullySigned", nullptr}, {"lock", nullptr}};
}

// The lock an output's note data reveals, when it is the lock behind the output's root.
json output_lock(const Arena& arena, const Output& output) {
  // The first lock-keyed entry that decodes and hashes to the output's lock root is shown. Entries
  // that fail to decode or belong to another root are skipped, and when none matches the lock is
  // null.
  for (const auto& entry : output.note_data) {
    if (entry.key != kNoteDataLockKey) continue;
    auto lock = decode_lock_data(arena, entry.value);
    if (lock && lock_root(*lock) == output.lock_root) return lock_to_json(*lock);
  }
  return nullptr;
}

json v1_view(const DecodedTransaction& tx) {
  json spends = json::array();
  for (int i : tap_order(tx.spends.shape)) {
    const auto& entry = tx.spends.items[i];
    if (const auto* v1 = std::get_if<SpendV1>(&entry.spend)) {
      spends.push_back(spend_v1_json(tx.arena, entry, *v1));
    } else {
      spends.push_back(spend_v0_json(entry, std::get<SpendV0>(entry.spend)));
    }
  }
  json outputs = json::array();
  for (const auto& output : transaction_outputs(tx.spends)) {
    outputs.push_back({{"lockRoot", to_b58(output.lock_root)},
                       {"gift", output.gift},
                       {"lock", output_lock(tx.arena, output)}});
  }
  return {{"format", form_name(tx.form)},
          {"txId", to_b58(tx.id)},
          {"feePaid", fee_paid(tx.spends)},
          {"spends", std::move(spends)},
          {"outputs", std::move(outputs)}};
}

json v0_view(const DecodedTransaction& tx) {
  const auto& raw = *tx.v0;
  json spends = json::array();
  json outputs = json::array();
  for (int i : tap_order(raw.inputs.shape)) {
    const auto& input = raw.inputs.items[i];
    json signed_by = json::array();
    std::size_t signatures = 0;
    // Signatures are optional. Without them signedBy stays empty and the count is zero, so the
    // spend counts as fully signed only when m is zero.
    if (input.spend.signatures) {
      // Here signers follow the stored item order, not tap order.
      for (const auto& e : input.spend.signatures->items) {
        signed_by.push_back(to_b58(pubkey_hash(e.pubkey)));
      }
      signatures = input.spend.signatures->size();
    }
    spends.push_back({{"name", name_text(input.name)},
                      {"fee", input.spend.fee},
                      {"sigHash", nullptr},
                      {"signedBy", std::move(signed_by)},
                      {"isFullySigned", signatures >= input.note.lock.m},
                      {"lock", v0_lock_json(input.note.lock)}});
    // V0 outputs come from each input's seeds; they have no lock root, but the recipient lock is
    // shown in full.
    for (int j : tap_order(input.spend.seeds.shape)) {
      const auto& seed = input.spend.seeds.items[j];
      outputs.push_back(
          {{"lockRoot", nullptr}, {"gift", seed.gift}, {"lock", v0_lock_json(seed.recipient)}});
    }
  }
  return {{"format", form_name(tx.form)},
          {"txId", to_b58(tx.id)},
          {"feePaid", raw.total_fees},
          {"spends", std::move(spends)},
          {"outputs", std::move(outputs)}};
}

}  // namespace

// Checks every primitive of the spend's condition. A brn primitive makes the spend never complete.
// A pkh primitive needs exactly m signatures, each from a hash the primitive lists and each
// verifying against the spend's signature hash. Other kinds add no requirement. For example, with
// m = 2, three valid signatures still fail. An empty condition counts as complete.
bool signers_complete(const Arena& arena, const SpendV1& spend) {
  const auto& signatures = spend.witness.signatures;
  const Digest signed_hash = signature_hash(arena, spend.seeds, spend.fee);
  for (const auto& p : spend.witness.proof.condition) {
    if (p.kind == PrimitiveKind::kBrn) return false;
    if (p.kind != PrimitiveKind::kPkh) continue;
    if (signatures.size() != p.m) return false;
    for (const auto& e : signatures.items) {
      if (!contains(p.hashes, e.pkh) || !cheetah::verify_pkh_entry(e, signed_hash)) return false;
    }
  }
  return true;
}

nlohmann::json transaction_view(const DecodedTransaction& tx) {
  return tx.form == TransactionForm::kRawTransactionV0 ? v0_view(tx) : v1_view(tx);
}

}  // namespace quillory::chain
