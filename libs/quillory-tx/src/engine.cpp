/*
 * Public transaction operations that take and return JSON, base64 and jam bytes: building and
 * signing a payment, drafting one unsigned, finding the largest sendable amount, signing,
 * inspecting and converting existing transactions, and checking or merging signed copies. Building
 * follows one path: setup_payment turns recipients into a PlanRequest, plan_payment picks inputs
 * and fee, sign_spends may sign, and result_of hashes the id and writes the wallet form. Each
 * operation works in a fresh arena or in the decoded transaction's own arena, and new encodings
 * are written into that same arena.
 */
#include "quillory/tx/engine.hpp"

#include <algorithm>
#include <variant>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/chain/tx_view.hpp"
#include "quillory/tx/fee.hpp"
#include "quillory/tx/planner.hpp"
#include "quillory/tx/review.hpp"
#include "signing.hpp"

namespace quillory::tx {

using chain::Digest;

namespace {

Result<Digest> wallet_address(std::string_view text) {
  auto digest = chain::from_b58(text);
  if (!digest) return fail("invalid wallet address: " + digest.message());
  return digest;
}

Result<Digest> recipient_address(std::string_view text) {
  auto digest = chain::from_b58(text);
  if (!digest) return fail("invalid recipient address: " + digest.message());
  return digest;
}

// The spends' note-data values live in `arena`, so the wallet form is encoded there too.
std::string wallet_base64(chain::Arena& arena, const chain::Spends& spends, const Digest& id) {
  const chain::WalletTransaction tx{chain::to_b58(id), spends};
  return chain::base64_encode(chain::jam(arena, chain::encode(arena, tx)));
}

// What planning a payment needs besides the notes: the payments and the refund.
struct PaymentSetup {
  std::vector<chain::NoteRecord> notes;
  PlanRequest request;
};

// Recipients are checked before any note is parsed. The refund is a zero-gift payment to the
// signer's single-key lock; private_outputs leaves the lock out of its note data as it does for
// each recipient.
Result<PaymentSetup> setup_payment(chain::Arena& arena, const Digest& signer,
                                   std::string_view notes_json,
                                   const std::vector<Recipient>& recipients,
                                   const PaymentOptions& options) {
  if (auto status = check_recipients(recipients); !status) return status.error();
  auto notes = parse_notes(arena, notes_json);
  if (!notes) return notes.error();
  PaymentSetup setup;
  setup.notes = std::move(*notes);
  for (const auto& r : recipients) {
    auto to = recipient_address(r.address);
    if (!to) return to.error();
    setup.request.payments.push_back(payment_to(arena, *to, r.gift, options.private_outputs));
  }
  setup.request.signer = signer;
  setup.request.refund = payment_to(arena, signer, 0, options.private_outputs);
  setup.request.height = options.chain_height;
  setup.request.cosigned = options.cosigned;
  return setup;
}

TransactionResult result_of(chain::Arena& arena, const Plan& plan) {
  TransactionResult result;
  // The id is taken over the spends as they stand, so after signing it covers the witnesses too.
  const Digest id = chain::transaction_id(arena, plan.spends);
  result.tx_id = chain::to_b58(id);
  result.base64_tx = wallet_base64(arena, plan.spends, id);
  result.fee_paid = plan.fee;
  for (const auto& input : plan.inputs)
    result.input_notes.push_back(note_name_text(input.note->note.name));
  return result;
}

Result<std::unique_ptr<chain::DecodedTransaction>> decode(std::string_view base64) {
  return chain::decode_transaction_text(base64);
}

Result<SignResult> sign_decoded(const chain::cheetah::Scalar& key, std::string_view base64_jam,
                                const std::function<bool(const chain::Name&)>& wanted) {
  auto tx = decode(base64_jam);
  if (!tx) return tx.error();
  auto& d = **tx;
  // Raw version-0 transactions are refused before anything is signed.
  if (d.form == chain::TransactionForm::kRawTransactionV0)
    return fail("signTxJam does not yet support V0 raw transactions");
  // `wanted` chooses which spends by name get this key's signature; the count comes back as
  // spends_signed.
  auto count = detail::sign_spends(d.arena, d.spends, key, wanted);
  if (!count) return count.error();
  const Digest id = chain::transaction_id(d.arena, d.spends);
  SignResult result;
  result.format = chain::form_name(d.form);
  result.tx_id = chain::to_b58(id);
  result.spends_signed = *count;
  // The output keeps the input's form: a wallet form stays a wallet form, and anything else is
  // re-encoded as a raw version-1 transaction under the new id.
  if (d.form == chain::TransactionForm::kWalletTransaction) {
    result.base64_tx = wallet_base64(d.arena, d.spends, id);
  } else {
    const chain::RawTransactionV1 raw{id, d.spends};
    result.base64_tx = chain::base64_encode(chain::jam(d.arena, chain::encode(d.arena, raw)));
  }
  return result;
}

bool fully_signed(const chain::DecodedTransaction& tx) {
  // A version-0 transaction or one with no spends is never reported as fully signed; otherwise
  // every spend must be version 1 with its signers complete.
  if (tx.form == chain::TransactionForm::kRawTransactionV0 || tx.spends.empty()) return false;
  return std::all_of(tx.spends.items.begin(), tx.spends.items.end(), [&](const auto& entry) {
    const auto* v1 = std::get_if<chain::SpendV1>(&entry.spend);
    return v1 && chain::signers_complete(tx.arena, *v1);
  });
}

Status verify_draft(std::string_view draft_base64, std::string_view signed_base64, bool full) {
  auto draft = decode(draft_base64);
  if (!draft) return draft.error();
  auto signed_tx = decode(signed_base64);
  if (!signed_tx) return signed_tx.error();
  if (full && !fully_signed(**signed_tx)) return fail("transaction is not fully signed");
  const auto differs = [&] {
    const auto& a = **draft;
    const auto& b = **signed_tx;
    if (a.form == chain::TransactionForm::kRawTransactionV0 ||
        b.form == chain::TransactionForm::kRawTransactionV0)
      return true;
    // Ids are compared over the spends with signatures stripped, so a signed copy may add
    // witnesses but may not change any input, output or fee. A version-0 form on either side
    // counts as differing.
    return chain::transaction_id(a.arena, detail::strip_signatures(a.spends)) !=
           chain::transaction_id(b.arena, detail::strip_signatures(b.spends));
  };
  if (differs()) return fail("signed transaction differs from the approved draft");
  return {};
}

// 0 when the condition has no %pkh, so merging any signature into such a spend exceeds the limit.
uint64_t pkh_threshold(const chain::SpendCondition& condition) {
  const auto* pkh = chain::pkh_primitive(condition);
  return pkh ? pkh->m : 0;
}

Status merge_spend(chain::Arena& arena, chain::SpendV1& into, const chain::SpendV1& other) {
  // The copy stays local until the new map is built, so a failing merge leaves `into` as it was.
  auto entries = into.witness.signatures.items;
  for (const auto& theirs : other.witness.signatures.items) {
    auto same =
        std::find_if(entries.begin(), entries.end(),
                     [&](const chain::PkhSignatureEntry& e) { return e.pkh == theirs.pkh; });
    // Keys found in both must carry the same pubkey and signature. With threshold 2, holding A and
    // merging A and B gives 2 and passes; merging A, B and C gives 3 and fails.
    if (same == entries.end()) {
      entries.push_back(theirs);
    } else if (same->pubkey != theirs.pubkey || same->signature != theirs.signature) {
      return fail("conflicting signatures for the same key");
    }
  }
  if (entries.size() > pkh_threshold(into.witness.proof.condition))
    return fail("merged signatures exceed the spend's threshold");
  auto map = chain::make_pkh_signatures(arena, std::move(entries));
  if (!map) return map.error();
  into.witness.signatures = std::move(*map);
  return {};
}

}  // namespace

nlohmann::json to_json(const TransactionResult& result) {
  return {{"base64Tx", result.base64_tx},
          {"feePaid", result.fee_paid},
          {"txId", result.tx_id},
          {"inputNotes", result.input_notes}};
}

nlohmann::json to_json(const SignResult& result) {
  return {{"format", result.format},
          {"txId", result.tx_id},
          {"base64Tx", result.base64_tx},
          {"spendsSigned", result.spends_signed}};
}

Result<TransactionResult> create_and_sign_tx(const chain::cheetah::Scalar& key,
                                             std::string_view wallet_address_text,
                                             std::string_view notes_json,
                                             const std::vector<Recipient>& recipients,
                                             const PaymentOptions& options) {
  // An empty notes text or recipient list fails before the key is used.
  if (notes_json.empty() || recipients.empty()) return fail("notes and recipients are required");
  auto point = chain::cheetah::public_key_from_private(key);
  if (!point) return point.error();
  const Digest signer = chain::cheetah::public_key_hash(*point);
  auto address = wallet_address(wallet_address_text);
  if (!address) return address.error();
  // The key's public-key hash must be the wallet address, since the refund and the signer are both
  // derived from it.
  if (*address != signer) return fail("wallet address does not match signing key");
  chain::Arena arena;
  PaymentOptions single = options;
  // cosigned is cleared so the plan only uses conditions this key alone can meet.
  single.cosigned = false;
  auto setup = setup_payment(arena, signer, notes_json, recipients, single);
  if (!setup) return setup.error();
  auto plan = plan_payment(arena, setup->notes, setup->request);
  if (!plan) return plan.error();
  // Every planned spend is signed, because each was chosen for this key.
  auto signed_count =
      detail::sign_spends(arena, plan->spends, key, [](const chain::Name&) { return true; });
  if (!signed_count) return signed_count.error();
  // The fee is recomputed over the signed spends, since signatures add words. The signed
  // transaction must still fit within the fee the plan reserved.
  auto required = required_fee(arena, plan->spends, options.chain_height);
  if (!required) return required.error();
  if (*required > plan->fee) return fail("signed transaction exceeds planned fee");
  return result_of(arena, *plan);
}

Result<TransactionResult> compose_unsigned_tx(std::string_view signing_address,
                                              std::string_view notes_json,
                                              const std::vector<Recipient>& recipients,
                                              const PaymentOptions& options) {
  if (notes_json.empty() || recipients.empty()) return fail("notes and recipients are required");
  auto signer = wallet_address(signing_address);
  if (!signer) return signer.error();
  chain::Arena arena;
  auto setup = setup_payment(arena, *signer, notes_json, recipients, options);
  if (!setup) return setup.error();
  auto plan = plan_payment(arena, setup->notes, setup->request);
  if (!plan) return plan.error();
  return result_of(arena, *plan);
}

Result<uint64_t> max_send_amount(std::string_view sender_address, std::string_view notes_json,
                                 std::string_view recipient_address_text, bool private_outputs,
                                 std::optional<uint64_t> chain_height) {
  auto sender = wallet_address(sender_address);
  if (!sender) return sender.error();
  auto recipient = recipient_address(recipient_address_text);
  if (!recipient) return recipient.error();
  chain::Arena arena;
  auto notes = parse_notes(arena, notes_json);
  if (!notes) return notes.error();
  PlanRequest request;
  request.signer = *sender;
  // Planned as a sweep to the recipient, so the fee is priced for the inputs the plan selects.
  request.refund = payment_to(arena, *sender, 0, private_outputs);
  request.sweep = payment_to(arena, *recipient, 0, private_outputs);
  request.height = chain_height;
  auto plan = plan_payment(arena, *notes, request);
  if (!plan) return plan.error();
  uint64_t total = 0;
  // The result is the selected inputs' total less the fee: inputs of 100 and 50 with a fee of 10
  // give 140.
  for (const auto& input : plan->inputs) total = saturating_add(total, input.note->note.assets);
  return total - plan->fee;
}

Result<SignResult> sign_tx_jam(const chain::cheetah::Scalar& key, std::string_view base64_jam) {
  return sign_decoded(key, base64_jam, [](const chain::Name&) { return true; });
}

Result<SignResult> sign_tx_jam_selected(const chain::cheetah::Scalar& key,
                                        std::string_view base64_jam,
                                        const std::vector<std::string>& selected_spends) {
  if (selected_spends.empty()) return fail("select at least one spend to sign");
  // Spends are matched by their "FIRST/LAST" base58 text, as note_name_text writes it.
  return sign_decoded(key, base64_jam, [&](const chain::Name& name) {
    return std::find(selected_spends.begin(), selected_spends.end(), note_name_text(name)) !=
           selected_spends.end();
  });
}

Result<nlohmann::json> inspect_tx_jam(std::string_view base64_jam) {
  auto tx = decode(base64_jam);
  if (!tx) return tx.error();
  return inspection(**tx);
}

Result<std::string> to_raw_tx_jam(std::string_view base64_jam) {
  auto tx = decode(base64_jam);
  if (!tx) return tx.error();
  auto jam = chain::to_raw_jam(**tx);
  if (!jam) return jam.error();
  return chain::base64_encode(*jam);
}

Result<std::string> to_wallet_tx_jam(std::string_view base64_jam) {
  auto tx = decode(base64_jam);
  if (!tx) return tx.error();
  auto jam = chain::to_wallet_jam(**tx);
  if (!jam) return jam.error();
  return chain::base64_encode(*jam);
}

Status verify_signed_draft(std::string_view draft_base64, std::string_view signed_base64) {
  return verify_draft(draft_base64, signed_base64, true);
}

Status verify_partial_signed_draft(std::string_view draft_base64, std::string_view signed_base64) {
  return verify_draft(draft_base64, signed_base64, false);
}

Result<std::vector<uint8_t>> merge_signed_tx(std::span<const uint8_t> first,
                                             std::span<const uint8_t> second) {
  // Each side may be in any jam form decode_transaction_jam accepts; the merged result is always
  // the wallet form.
  auto a = chain::decode_transaction_jam(first);
  if (!a) return a.error();
  auto b = chain::decode_transaction_jam(second);
  if (!b) return b.error();
  auto& x = **a;
  const auto& y = **b;
  const auto v0 = chain::TransactionForm::kRawTransactionV0;
  if (x.form == v0 || y.form == v0) return fail("merge requires V1 witness spends");
  // Both sides must list the same input names in the same order, since merging pairs spends by
  // position.
  if (x.spends.size() != y.spends.size()) return fail("transaction inputs differ");
  for (std::size_t i = 0; i < x.spends.size(); ++i) {
    if (!(x.spends.items[i].name == y.spends.items[i].name))
      return fail("transaction inputs differ");
  }
  for (std::size_t i = 0; i < x.spends.size(); ++i) {
    auto* mine = std::get_if<chain::SpendV1>(&x.spends.items[i].spend);
    const auto* theirs = std::get_if<chain::SpendV1>(&y.spends.items[i].spend);
    if (!mine || !theirs) return fail("merge requires V1 witness spends");
  }
  // Checked before anything changes: the copies must authorize the same spends once signatures are
  // stripped.
  if (chain::transaction_id(x.arena, detail::strip_signatures(x.spends)) !=
      chain::transaction_id(y.arena, detail::strip_signatures(y.spends)))
    return fail("transactions authorize different spends");
  // Signatures from `y` are merged into `x`'s spends one by one; on failure `x` is discarded with
  // its arena.
  for (std::size_t i = 0; i < x.spends.size(); ++i) {
    auto& mine = std::get<chain::SpendV1>(x.spends.items[i].spend);
    const auto& theirs = std::get<chain::SpendV1>(y.spends.items[i].spend);
    if (auto status = merge_spend(x.arena, mine, theirs); !status) return status.error();
  }
  // The id is recomputed over the merged witnesses and names the wallet form.
  const Digest id = chain::transaction_id(x.arena, x.spends);
  const chain::WalletTransaction merged{chain::to_b58(id), x.spends};
  return chain::jam(x.arena, chain::encode(x.arena, merged));
}

}  // namespace quillory::tx
