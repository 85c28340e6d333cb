/*
 * Wraps a decoded version-1 transaction so that its spends can be listed for signing, signed and
 * re-encoded. parse decodes jam bytes and rejects the raw version-0 form. info and
 * get_signing_inputs read the spends, reporting for each %pkh-locked spend its signature hash,
 * threshold and the key hashes that have already signed. apply_signatures checks every submitted
 * entry against the key list and signature hash of its named spend and replaces the spends only if
 * all entries pass. to_bytes encodes the current spends with their id into jam bytes.
 */
#include "quillory/tx/parsed.hpp"

#include <algorithm>
#include <variant>

#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/tx/planner.hpp"

namespace quillory::tx {

using nlohmann::json;

namespace {

// Reads exactly eight JSON unsigned integers, each at most 0xffffffff; a seven-element list or a
// value of 2^32 fails with a message naming `what`.
Result<std::array<uint64_t, 8>> limbs(const json& list, const char* what) {
  std::array<uint64_t, 8> out{};
  if (!list.is_array() || list.size() != out.size())
    return fail(std::string(what) + " must be eight 32-bit limbs");
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!list[i].is_number_unsigned() || list[i].get<uint64_t>() > 0xffffffffULL)
      return fail(std::string(what) + " must be eight 32-bit limbs");
    out[i] = list[i].get<uint64_t>();
  }
  return out;
}

// The key hash is computed from the decoded public key rather than read from the input, so an
// entry's pkh always matches its pubkey.
Result<chain::PkhSignatureEntry> read_entry(const json& item) {
  if (!item.is_object() || !item.value("pubkey", json()).is_string())
    return fail("each signature needs a spend name, a public key, chal and sig");
  auto point = chain::cheetah::point_from_text(item["pubkey"].get<std::string>());
  if (!point) return point.error();
  auto chal = limbs(item.value("chal", json()), "chal");
  if (!chal) return chal.error();
  auto sig = limbs(item.value("sig", json()), "sig");
  if (!sig) return sig.error();
  chain::PkhSignatureEntry entry;
  entry.pubkey = chain::cheetah::to_pubkey(*point);
  entry.pkh = chain::pubkey_hash(entry.pubkey);
  entry.signature.chal = *chal;
  entry.signature.sig = *sig;
  return entry;
}

// Adds one verified signature to a spend; the same signature twice is a no-op.
Status add_signature(chain::Arena& arena, chain::SpendV1& spend, const std::string& name,
                     const chain::PkhSignatureEntry& entry) {
  // The key must be one of the hashes in the spend's %pkh primitive, and the signature must verify
  // against the hash of the spend's seeds and fee, the same value get_signing_inputs reports as
  // sig_hash.
  const auto* pkh = chain::pkh_primitive(spend.witness.proof.condition);
  if (!pkh || std::find(pkh->hashes.items.begin(), pkh->hashes.items.end(), entry.pkh) ==
                  pkh->hashes.items.end())
    return fail("the key is not listed by spend " + name);
  if (!chain::cheetah::verify_pkh_entry(entry,
                                        chain::signature_hash(arena, spend.seeds, spend.fee)))
    return fail("the signature does not verify for spend " + name);
  // A stored entry for the same key with an identical signature and public key means success with
  // nothing changed; any other entry for that key is a conflict.
  auto entries = spend.witness.signatures.items;
  for (const auto& e : entries) {
    if (e.pkh != entry.pkh) continue;
    if (e.signature == entry.signature && e.pubkey == entry.pubkey) return {};
    return fail("conflicting signatures for the same key");
  }
  // Once the entry count reaches the threshold m, new keys are refused: with m = 2 and two
  // entries, a third signer fails.
  if (entries.size() >= pkh->m) return fail("spend " + name + " already holds its signatures");
  entries.push_back(entry);
  // The signature map is rebuilt from the extended list, and only a successful build is stored in
  // the spend.
  auto map = chain::make_pkh_signatures(arena, std::move(entries));
  if (!map) return map.error();
  spend.witness.signatures = std::move(*map);
  return {};
}

}  // namespace

Result<ParsedTransaction> ParsedTransaction::parse(std::span<const uint8_t> jam) {
  auto tx = chain::decode_transaction_jam(jam);
  if (!tx) return tx.error();
  // Only version-1 spends carry the witnesses that signing fills in.
  if ((*tx)->form == chain::TransactionForm::kRawTransactionV0)
    return fail("signing requires a version-1 transaction");
  return ParsedTransaction(std::move(*tx));
}

// tx_id is recomputed from the current spends on each call.
json ParsedTransaction::info() const {
  return {{"input_count", tx_->spends.size()},
          {"shape", chain::form_name(tx_->form)},
          {"tx_id", chain::to_b58(chain::transaction_id(tx_->arena, tx_->spends))},
          {"version", 1}};
}

json ParsedTransaction::get_signing_inputs() const {
  json out = json::array();
  for (const auto& entry : tx_->spends.items) {
    // Spends that are not SpendV1, or whose condition has no %pkh primitive, are left out of the
    // list.
    const auto* spend = std::get_if<chain::SpendV1>(&entry.spend);
    const auto* pkh = spend ? chain::pkh_primitive(spend->witness.proof.condition) : nullptr;
    if (!pkh) continue;
    json pkhs = json::array();
    for (const auto& h : pkh->hashes.items) pkhs.push_back(chain::to_b58(h));
    json signed_by = json::array();
    for (const auto& e : spend->witness.signatures.items) signed_by.push_back(chain::to_b58(e.pkh));
    out.push_back(
        {{"name", note_name_text(entry.name)},
         {"sig_hash", chain::to_b58(chain::signature_hash(tx_->arena, spend->seeds, spend->fee))},
         {"fee", spend->fee},
         {"threshold", pkh->m},
         {"pkhs", std::move(pkhs)},
         {"signed_by", std::move(signed_by)}});
  }
  return out;
}

Status ParsedTransaction::apply_signatures(const json& signatures) {
  if (!signatures.is_array()) return fail("signatures must be a list");
  // Signatures are added to a copy, so one failing item leaves the transaction's spends untouched,
  // discarding earlier items from the same list too.
  chain::Spends updated = tx_->spends;
  for (const auto& item : signatures) {
    auto entry = read_entry(item);
    if (!entry) return entry.error();
    const json name = item.value("name", json());
    auto spend = std::find_if(updated.items.begin(), updated.items.end(), [&](const auto& e) {
      // Spends are matched by their base58 "first/last" text; a name that is not a string matches
      // nothing and fails below.
      return name.is_string() && note_name_text(e.name) == name.get<std::string>();
    });
    auto* v1 = spend == updated.items.end() ? nullptr : std::get_if<chain::SpendV1>(&spend->spend);
    if (!v1) return fail("no version-1 spend is named " + name.dump());
    if (auto status = add_signature(tx_->arena, *v1, name.get<std::string>(), *entry); !status)
      return status.error();
  }
  // Every item passed, so the copy with all new signatures replaces the spends.
  tx_->spends = std::move(updated);
  return {};
}

std::vector<uint8_t> ParsedTransaction::to_bytes() const {
  // The wallet form carries the transaction id as base58 text next to the spends.
  const chain::WalletTransaction wallet{
      chain::to_b58(chain::transaction_id(tx_->arena, tx_->spends)), tx_->spends};
  return chain::jam(tx_->arena, chain::encode(tx_->arena, wallet));
}

}  // namespace quillory::tx
