/*
 * Decodes a transaction, given as base64 text or as jammed bytes, into a wallet, raw V1 or raw V0
 * form, and rebuilds the first two as raw or wallet jams. Text is trimmed, size-checked and
 * base64-decoded. It is then cued into the DecodedTransaction's own arena, and the head of the
 * resulting cell picks the decoder that fills the form, id and spends or v0 fields. The encoders
 * copy the stored noun into a fresh arena and jam that copy.
 */
#include "quillory/chain/tx_file.hpp"

#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::chain {
namespace {

constexpr const char* kUnrecognized =
    "unrecognized noun shape; cannot decode as wallet transaction or raw transaction";

std::string_view trim(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The raw V1 noun carries its own id. The id is recomputed from the spends, and the transaction is
// refused unless the two match.
Status decode_as_raw_v1(DecodedTransaction& tx) {
  auto raw = decode_raw_tx_v1(tx.arena, tx.noun);
  if (!raw) return raw.error();
  tx.id = transaction_id(tx.arena, raw->spends);
  if (tx.id != raw->id) return fail("invalid raw transaction ID");
  tx.form = TransactionForm::kRawTransactionV1;
  tx.spends = std::move(raw->spends);
  return {};
}

// The same check for V0, using the legacy id scheme over the whole decoded record.
Status decode_as_raw_v0(DecodedTransaction& tx) {
  auto raw = decode_raw_tx_v0(tx.arena, tx.noun);
  if (!raw) return raw.error();
  tx.id = legacy_transaction_id(*raw);
  if (tx.id != raw->id) return fail("invalid raw transaction ID");
  tx.form = TransactionForm::kRawTransactionV0;
  tx.v0 = std::move(*raw);
  return {};
}

// The wallet form embeds no id to compare against, so the id is derived from the spends and the
// name is stored as it came.
Status decode_as_wallet(DecodedTransaction& tx) {
  auto wallet = decode_wallet_tx(tx.arena, tx.noun);
  if (!wallet) return wallet.error();
  tx.form = TransactionForm::kWalletTransaction;
  tx.wallet_name = std::move(wallet->name);
  tx.spends = std::move(wallet->spends);
  tx.id = transaction_id(tx.arena, tx.spends);
  return {};
}

}  // namespace

const char* form_name(TransactionForm form) {
  switch (form) {
    case TransactionForm::kWalletTransaction:
      return "walletTransaction";
    case TransactionForm::kRawTransactionV1:
      return "rawTransactionV1";
    case TransactionForm::kRawTransactionV0:
      break;
  }
  return "rawTransactionV0";
}

Result<std::unique_ptr<DecodedTransaction>> decode_transaction_jam(std::span<const uint8_t> jam) {
  auto tx = std::make_unique<DecodedTransaction>();
  auto noun = cue(tx->arena, jam);
  if (!noun) return fail("failed to cue jammed noun: " + noun.message());
  tx->noun = *noun;
  if (!noun->is_cell()) return fail(kUnrecognized);
  // The forms are told apart by the head: the version atom 1, a legacy id (a cell), or the
  // wallet form's name text. Once the shape is recognised its own refusal is reported.
  const Noun head = tx->arena.head(*noun);
  Status status;
  // The version test comes first: an atom head equal to 1 is always read as raw V1, never as a
  // wallet name.
  if (head.is_atom() && tx->arena.as_u64(head) == 1) {
    status = decode_as_raw_v1(*tx);
  } else if (head.is_cell()) {
    status = decode_as_raw_v0(*tx);
  } else {
    const auto bytes = tx->arena.bytes(head);
    // Any other atom head must read as base58 text. Otherwise no form fits, and the generic
    // refusal is returned instead of a decoder's message.
    if (!from_b58(std::string(bytes.begin(), bytes.end()))) return fail(kUnrecognized);
    status = decode_as_wallet(*tx);
  }
  if (!status) return status.error();
  return tx;
}

Result<std::unique_ptr<DecodedTransaction>> decode_transaction_text(std::string_view text) {
  text = trim(text);
  // The limit is checked on the trimmed text before decoding, so surrounding white space never
  // counts toward it.
  if (text.size() > kTransactionTextLimit) return fail("transaction exceeds size limit");
  auto bytes = base64_decode(text);
  if (!bytes) return fail("failed to decode base64 jam: " + bytes.message());
  return decode_transaction_jam(*bytes);
}

namespace {

constexpr const char* kNoV0 = "toWalletTxJam does not yet support V0 raw transactions";

}  // namespace

Result<std::vector<uint8_t>> to_raw_jam(const DecodedTransaction& tx) {
  if (tx.form == TransactionForm::kRawTransactionV0) return fail(kNoV0);
  Arena arena;
  const Noun spends = copy_noun(arena, tx.arena, tx.arena.tail(tx.noun));
  // A V1 transaction is copied as it stands. A wallet one becomes [1 id spends]: its head (the
  // wallet name) is dropped and the derived id is put in its place.
  const Noun raw = tx.form == TransactionForm::kRawTransactionV1
                       ? copy_noun(arena, tx.arena, tx.noun)
                       : arena.tuple({arena.atom(1), encode(arena, tx.id), spends});
  return jam(arena, raw);
}

Result<std::vector<uint8_t>> to_wallet_jam(const DecodedTransaction& tx) {
  if (tx.form == TransactionForm::kRawTransactionV0) return fail(kNoV0);
  Arena arena;
  Noun spends = copy_noun(arena, tx.arena, tx.arena.tail(tx.noun));
  if (tx.form == TransactionForm::kRawTransactionV1) spends = arena.tail(spends);  // past the id
  return jam(arena, arena.cell(arena.cord(to_b58(tx.id)), spends));
}

}  // namespace quillory::chain
