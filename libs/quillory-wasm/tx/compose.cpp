// The advanced composer and what reads its drafts, on public data only: composing unsigned
// drafts, the lock root an output pays, the review and inspection views, and the pieces of a
// transaction signed elsewhere. Bytes cross as Uint8Arrays, structured answers as JSON texts.
#include "quillory/tx/compose.hpp"

#include <emscripten/bind.h>

#include <string>

#include "boundary.hpp"
#include "quillory/tx/parsed.hpp"
#include "quillory/tx/review.hpp"

namespace {

using quillory::wasm::bytes_of;
using quillory::wasm::bytes_value;
using quillory::wasm::failure;
using quillory::wasm::success;
using quillory::wasm::text_value;
using quillory::wasm::val;
namespace tx = quillory::tx;

// {wallet_jam, raw_jam, tx_id, summary_json}
val composed(const quillory::Result<tx::ComposedTransactionV1>& result) {
  // A failed composition answers only its message, and no partial fields are set.
  if (!result) return failure(result.message());
  val out = val::object();
  // Both jams are answered as bytes, while the id and summary are answered as text.
  out.set("wallet_jam", bytes_value(result->wallet_jam));
  out.set("raw_jam", bytes_value(result->raw_jam));
  out.set("tx_id", text_value(result->tx_id));
  out.set("summary_json", text_value(result->summary_json));
  return success(out);
}

// This shared tail for calls that produce JSON serializes the result with dump().
val json_text(const quillory::Result<nlohmann::json>& result) {
  if (!result) return failure(result.message());
  return success(text_value(result->dump()));
}

val raw_compose_tx_v1_min_inputs(const std::string& input) {
  return composed(tx::compose_tx_v1_min_inputs(input));
}

val raw_compose_tx_v1_unsigned(const std::string& input) {
  return composed(tx::compose_tx_v1_unsigned(input));
}

// The answer is the lock root text for the described recipient, with no jam.
val raw_compose_tx_v1_recipient_address(const std::string& description) {
  auto root = tx::compose_tx_v1_recipient_address(description);
  if (!root) return failure(root.message());
  return success(text_value(*root));
}

// The draft is read with bytes_of, and viewer is passed through as text for review_draft to
// interpret.
val raw_review_draft(const val& bytes, const std::string& viewer) {
  return json_text(tx::review_draft(bytes_of(bytes), viewer));
}

val raw_inspect_tx(const val& bytes) { return json_text(tx::inspect_tx(bytes_of(bytes))); }

// The bytes are parsed once per call. op is given a mutable ParsedTransaction, so it may change it
// before answering.
template <class Op>
val with_parsed(const val& bytes, Op&& op) {
  auto parsed = tx::ParsedTransaction::parse(bytes_of(bytes));
  if (!parsed) return failure(parsed.message());
  return op(*parsed);
}

// info() is serialized as JSON text.
val raw_parsed_tx_info(const val& bytes) {
  return with_parsed(
      bytes, [](const tx::ParsedTransaction& p) { return success(text_value(p.info().dump())); });
}

val raw_parsed_tx_signing_inputs(const val& bytes) {
  return with_parsed(bytes, [](const tx::ParsedTransaction& p) {
    return success(text_value(p.get_signing_inputs().dump()));
  });
}

val raw_parsed_tx_apply_signatures(const val& bytes, const std::string& signatures_json) {
  // With exceptions turned off, malformed JSON does not throw and instead yields nlohmann's
  // discarded value. apply_signatures then receives that value, and its status decides the answer.
  const auto signatures = nlohmann::json::parse(signatures_json, nullptr, false);
  // The lambda takes the object by non-const reference because apply_signatures changes the parsed
  // transaction.
  return with_parsed(bytes, [&](tx::ParsedTransaction& p) {
    if (auto status = p.apply_signatures(signatures); !status) return failure(status.message());
    // The transaction is written back to bytes only after every signature has been applied.
    return success(bytes_value(p.to_bytes()));
  });
}

}  // namespace

// The exported names are the interface's entry points, so renaming one breaks its callers.
EMSCRIPTEN_BINDINGS(quillory_tx_compose) {
  emscripten::function("raw_compose_tx_v1_min_inputs", &raw_compose_tx_v1_min_inputs);
  emscripten::function("raw_compose_tx_v1_unsigned", &raw_compose_tx_v1_unsigned);
  emscripten::function("raw_compose_tx_v1_recipient_address", &raw_compose_tx_v1_recipient_address);
  emscripten::function("raw_review_draft", &raw_review_draft);
  emscripten::function("raw_inspect_tx", &raw_inspect_tx);
  emscripten::function("raw_parsedTxInfo", &raw_parsed_tx_info);
  emscripten::function("raw_parsedTxSigningInputs", &raw_parsed_tx_signing_inputs);
  emscripten::function("raw_parsedTxApplySignatures", &raw_parsed_tx_apply_signatures);
}
