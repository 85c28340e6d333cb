#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/result.hpp"
#include "quillory/tx/notes.hpp"

// The transaction engine's operations, over plain values: notes as the provider's JSON text,
// transactions as base64 text of their jam (or jam bytes), results as small structs with their
// JSON form. Every failure is one message (Result/Status); nothing is kept between calls.
namespace quillory::tx {

struct PaymentOptions {
  bool private_outputs = false;          // leave "lock" out of every output's note data
  std::optional<uint64_t> chain_height;  // none: unknown (current fee rules, no timelocks)
  bool cosigned = false;                 // drafts only: spend m-of-n notes listing the signer
};

// {"base64Tx", "feePaid", "txId", "inputNotes"}
struct TransactionResult {
  std::string base64_tx;  // the wallet form's jam
  uint64_t fee_paid = 0;
  std::string tx_id;
  std::vector<std::string> input_notes;  // "FIRST/LAST"
};
nlohmann::json to_json(const TransactionResult& result);

// {"format", "txId", "base64Tx", "spendsSigned"}
struct SignResult {
  std::string format;  // "walletTransaction" or "rawTransactionV1"
  std::string tx_id;
  std::string base64_tx;
  uint64_t spends_signed = 0;
};
nlohmann::json to_json(const SignResult& result);

// Plans, builds and signs a payment from the wallet whose key is `key` and whose address is
// `wallet_address` (change returns there).
Result<TransactionResult> create_and_sign_tx(const chain::cheetah::Scalar& key,
                                             std::string_view wallet_address,
                                             std::string_view notes_json,
                                             const std::vector<Recipient>& recipients,
                                             const PaymentOptions& options);

// The same plan without a key: the unsigned wallet form, for a device or co-signers.
Result<TransactionResult> compose_unsigned_tx(std::string_view signing_address,
                                              std::string_view notes_json,
                                              const std::vector<Recipient>& recipients,
                                              const PaymentOptions& options);

// The largest gift one payment to `recipient_address` can carry from all spendable notes.
Result<uint64_t> max_send_amount(std::string_view sender_address, std::string_view notes_json,
                                 std::string_view recipient_address, bool private_outputs,
                                 std::optional<uint64_t> chain_height);

// Signs every spend whose revealed condition lists the key's hash and still lacks signatures
// (never beyond its threshold); the selected form signs only the named spends ("FIRST/LAST").
Result<SignResult> sign_tx_jam(const chain::cheetah::Scalar& key, std::string_view base64_jam);
Result<SignResult> sign_tx_jam_selected(const chain::cheetah::Scalar& key,
                                        std::string_view base64_jam,
                                        const std::vector<std::string>& selected_spends);

// The inspection summary (tx::inspection).
Result<nlohmann::json> inspect_tx_jam(std::string_view base64_jam);
// base64 of the raw version-1 form, and of the wallet form.
Result<std::string> to_raw_tx_jam(std::string_view base64_jam);
Result<std::string> to_wallet_tx_jam(std::string_view base64_jam);

// A signed form against the approved draft: "transaction is not fully signed" (full check
// only), "signed transaction differs from the approved draft".
Status verify_signed_draft(std::string_view draft_base64, std::string_view signed_base64);
Status verify_partial_signed_draft(std::string_view draft_base64, std::string_view signed_base64);

// The union of two signed copies of one transaction, as wallet-form jam bytes.
Result<std::vector<uint8_t>> merge_signed_tx(std::span<const uint8_t> first,
                                             std::span<const uint8_t> second);

}  // namespace quillory::tx
