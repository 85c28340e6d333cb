// Transaction files in the secret core, on public data only: conversion between the wallet and
// raw forms, inspection, and the public API's send request for submission. Payloads cross as
// base64 texts of jams; answers are base64 texts or JSON texts.
#include <emscripten/bind.h>

#include <string>

#include "boundary.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/tx/review.hpp"
#include "send_request.hpp"

namespace {

using quillory::wasm::failure;
using quillory::wasm::success;
using quillory::wasm::text_value;
using quillory::wasm::val;
namespace chain = quillory::chain;

template <class Op>
val with_transaction(const val& text, Op&& op) {
  if (!text.isString()) return failure("expected a base64 transaction text");
  auto tx = chain::decode_transaction_text(text.as<std::string>());
  if (!tx) return failure(tx.message());
  return op(**tx);
}

template <class Convert>
val converted(const val& text, Convert&& convert) {
  return with_transaction(text, [&](const chain::DecodedTransaction& tx) {
    auto jam = convert(tx);
    if (!jam) return failure(jam.message());
    return success(text_value(quillory::base64_encode(*jam)));
  });
}

val raw_to_raw_tx_jam(const val& text) {
  return converted(text, [](const auto& tx) { return chain::to_raw_jam(tx); });
}

val raw_to_wallet_tx_jam(const val& text) {
  return converted(text, [](const auto& tx) { return chain::to_wallet_jam(tx); });
}

val raw_inspect_tx_jam(const val& text) {
  return with_transaction(text, [](const chain::DecodedTransaction& tx) {
    return success(text_value(quillory::tx::inspection(tx).dump()));
  });
}

val raw_raw_tx_send_request(const val& text) {
  return with_transaction(text, [](const chain::DecodedTransaction& tx) {
    auto request = quillory::wasm::send_request(tx);
    if (!request) return failure(request.message());
    return success(text_value(request->dump()));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_tx_files) {
  emscripten::function("raw_toRawTxJam", &raw_to_raw_tx_jam);
  emscripten::function("raw_toWalletTxJam", &raw_to_wallet_tx_jam);
  emscripten::function("raw_inspectTxJam", &raw_inspect_tx_jam);
  emscripten::function("raw_rawTxSendRequest", &raw_raw_tx_send_request);
}
