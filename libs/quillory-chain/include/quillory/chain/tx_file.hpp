#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

inline constexpr std::size_t kTransactionTextLimit = 1'400'000;

enum class TransactionForm { kWalletTransaction, kRawTransactionV1, kRawTransactionV0 };
// "walletTransaction", "rawTransactionV1", "rawTransactionV0"
const char* form_name(TransactionForm form);

// A decoded transaction file. Everything lives in its own arena.
struct DecodedTransaction {
  Arena arena;
  Noun noun;
  TransactionForm form = TransactionForm::kRawTransactionV1;
  Spends spends;                       // wallet and version-1 forms
  std::optional<RawTransactionV0> v0;  // version-0 form
  std::string wallet_name;             // the name a wallet transaction carries
  Digest id;                           // recomputed
};

// Text payload: trim, at most 1,400,000 characters ("transaction exceeds size limit"), base64
// ("failed to decode base64 jam: ..."), cue ("failed to cue jammed noun: ..."), then the forms
// raw version 1, raw (version 0), wallet, in that order.
Result<std::unique_ptr<DecodedTransaction>> decode_transaction_text(std::string_view text);
// The same from jam bytes.
Result<std::unique_ptr<DecodedTransaction>> decode_transaction_jam(std::span<const uint8_t> jam);

// Conversions, as jam bytes. Version 0 converts in neither direction.
Result<std::vector<uint8_t>> to_raw_jam(const DecodedTransaction& tx);
Result<std::vector<uint8_t>> to_wallet_jam(const DecodedTransaction& tx);

}  // namespace quillory::chain
