// Payments and transaction files signed inside the secret core with the key of a wallet of the
// unlocked vault: the key is read from the vault, used, and wiped here; nothing secret is
// answered. The operations that need no key (composing a draft for a device, checking what the
// device returned, merging co-signers' files, the fee constants) sit beside them.
#include <emscripten/bind.h>

#include <optional>
#include <string>
#include <vector>

#include "boundary.hpp"
#include "quillory/base58.hpp"
#include "quillory/base64.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/secret.hpp"
#include "quillory/tx/engine.hpp"
#include "quillory/tx/fee.hpp"
#include "quillory/tx/notes.hpp"
#include "quillory/vault/record.hpp"
#include "quillory/vault/vault.hpp"
#include "quillory/vault/wallet_record.hpp"

namespace {

using quillory::Result;
using quillory::wasm::failure;
using quillory::wasm::success;
using quillory::wasm::text_value;
using quillory::wasm::val;
namespace cheetah = quillory::chain::cheetah;
namespace tx = quillory::tx;
namespace vault = quillory::vault;

// A wallet's private key scalar, wiped on every path out of scope.
struct WalletKey {
  // The scalar is the only secret field. The address is derived public text.
  cheetah::Scalar scalar{};
  std::string address;
  WalletKey() = default;
  // Copying is deleted so that no second copy of the scalar escapes the wipe in the destructor.
  WalletKey(const WalletKey&) = delete;
  WalletKey& operator=(const WalletKey&) = delete;
  ~WalletKey() { quillory::secure_zero(&scalar, sizeof scalar); }
};

// Reads the record, exports the named wallet with the vault key, decodes its base58 private key,
// and derives the public address. Every failure returns early with a message, and out is left for
// the caller's WalletKey destructor to wipe.
quillory::Status read_wallet_key(const std::string& record, vault::VaultKey key,
                                 const std::string& nickname, WalletKey& out) {
  auto parsed = vault::parse_vault(record);
  if (!parsed) return parsed.error();
  // The parsed vault is moved into export_wallet, so it is not used again here.
  auto exported = vault::export_wallet(std::move(*parsed), key, nickname);
  if (!exported) return exported.error();
  const auto& text = vault::wallet_private_key(exported->wallet);
  auto bytes = quillory::base58_decode_secret(std::string_view(text.data(), text.size()));
  // A decode failure and a wrong length both report the same message, so the key text is never
  // described in the answer.
  if (!bytes || bytes->size() != 32) return quillory::fail("Invalid signing key");
  // Before use, the 32 big-endian bytes are reduced modulo the curve order.
  out.scalar = cheetah::reduce_mod_order(
      cheetah::scalar_from_be(std::span<const std::uint8_t, 32>(bytes->data(), 32)));
  // A scalar that gives no public point is refused before anything is signed with it.
  auto point = cheetah::public_key_from_private(out.scalar);
  if (!point) return quillory::fail("Invalid signing key");
  out.address = cheetah::address_text(*point);
  return {};
}

// Every transaction-engine result is answered as the JSON text of tx::to_json.
template <class T>
val json_answer(const Result<T>& result) {
  if (!result.ok()) return failure(result.message());
  return success(text_value(tx::to_json(*result).dump()));
}

template <class Op>
val with_wallet_key(const std::string& record, vault::VaultKey key, const std::string& nickname,
                    Op&& op) {
  // The key lives on this function's stack, so it is wiped on return whether reading failed or op
  // ran.
  WalletKey wallet;
  if (auto read = read_wallet_key(record, key, nickname, wallet); !read.ok()) {
    return failure(read.message());
  }
  return op(wallet);
}

// A chain height that is missing, or not a JavaScript number, becomes nullopt rather than an
// error.
std::optional<uint64_t> height_of(const val& height) {
  if (!height.isNumber()) return std::nullopt;
  const double h = height.as<double>();
  // This accepts only whole numbers from 0 to 2^53−1, the largest integer a double holds exactly.
  // For example, 12.5 is refused because the cast gives 12, which differs from 12.5, and -1 is
  // refused by the first test.
  if (h < 0 || h > 9007199254740991.0 || h != static_cast<double>(static_cast<uint64_t>(h))) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(h);
}

val payment(const std::string& record, vault::VaultKey key, const std::string& nickname,
            const std::string& notes, const std::string& recipients, tx::PaymentOptions options) {
  // Recipients are parsed before the vault is touched, so malformed recipients fail without the
  // key ever being read.
  auto parsed = tx::parse_recipients(recipients);
  if (!parsed) return failure(parsed.message());
  return with_wallet_key(record, key, nickname, [&](const WalletKey& wallet) {
    return json_answer(
        tx::create_and_sign_tx(wallet.scalar, wallet.address, notes, *parsed, options));
  });
}

val raw_create_and_sign_tx(const std::string& record, vault::VaultKey key,
                           const std::string& nickname, const std::string& notes,
                           const std::string& recipients) {
  // Default options are used here: no private outputs and no chain height.
  return payment(record, key, nickname, notes, recipients, {});
}

val raw_create_and_sign_tx_with_options(const std::string& record, vault::VaultKey key,
                                        const std::string& nickname, const std::string& notes,
                                        const std::string& recipients, bool private_outputs,
                                        const val& chain_height) {
  tx::PaymentOptions options;
  options.private_outputs = private_outputs;
  // An unusable height does not fail the payment. It is passed on as absent.
  options.chain_height = height_of(chain_height);
  return payment(record, key, nickname, notes, recipients, options);
}

val raw_sign_tx_jam(const std::string& record, vault::VaultKey key, const std::string& nickname,
                    const std::string& base64_jam) {
  return with_wallet_key(record, key, nickname, [&](const WalletKey& wallet) {
    return json_answer(tx::sign_tx_jam(wallet.scalar, base64_jam));
  });
}

val raw_sign_tx_jam_selected(const std::string& record, vault::VaultKey key,
                             const std::string& nickname, const std::string& base64_jam,
                             const val& selected) {
  // Anything other than an array is refused before the vault is read.
  if (!val::global("Array").call<bool>("isArray", selected)) {
    return failure("select at least one spend to sign");
  }
  std::vector<std::string> names;
  const auto length = selected["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) {
    // A single element that is not a string fails the whole call.
    if (!selected[i].isString()) return failure("select at least one spend to sign");
    names.push_back(selected[i].as<std::string>());
  }
  return with_wallet_key(record, key, nickname, [&](const WalletKey& wallet) {
    return json_answer(tx::sign_tx_jam_selected(wallet.scalar, base64_jam, names));
  });
}

// No key is involved here. The draft is built for the given address so that a device can sign it
// elsewhere.
val raw_compose_unsigned_tx(const std::string& address, const std::string& notes,
                            const std::string& recipients, const val& chain_height) {
  auto parsed = tx::parse_recipients(recipients);
  if (!parsed) return failure(parsed.message());
  tx::PaymentOptions options;
  // Only the height is set. private_outputs keeps its default.
  options.chain_height = height_of(chain_height);
  return json_answer(tx::compose_unsigned_tx(address, notes, *parsed, options));
}

// On success the answer value is undefined, and only failures carry text.
val status_answer(const quillory::Status& status) {
  return status.ok() ? success(val::undefined()) : failure(status.message());
}

// Checks the draft against the returned transaction, with the full check done by
// verify_signed_draft.
val raw_verify_signed_draft(const std::string& draft, const std::string& signed_tx) {
  return status_answer(tx::verify_signed_draft(draft, signed_tx));
}

// This is the check for a transaction that carries only some of its signatures.
val raw_verify_partial_signed_draft(const std::string& draft, const std::string& signed_tx) {
  return status_answer(tx::verify_partial_signed_draft(draft, signed_tx));
}

val raw_merge_signed_tx(const val& first, const val& second) {
  auto a = quillory::wasm::bytes_of(first);
  auto b = quillory::wasm::bytes_of(second);
  // Both files are read as byte arrays and the merged bytes are answered. The first failure
  // message is passed through.
  auto merged = tx::merge_signed_tx(a, b);
  if (!merged) return failure(merged.message());
  return success(quillory::wasm::bytes_value(*merged));
}

// The amount crosses as decimal text so that no value of 64 bits is rounded on the way.
val raw_max_send_amount(const std::string& sender, const std::string& notes,
                        const std::string& recipient, bool private_outputs,
                        const val& chain_height) {
  // The sender is an address rather than a vault key, so this estimate needs no secret.
  auto amount =
      tx::max_send_amount(sender, notes, recipient, private_outputs, height_of(chain_height));
  if (!amount) return failure(amount.message());
  return success(val(std::to_string(*amount)));
}

// Fees are answered as decimal text, for the same reason as the amount above.
val raw_get_min_network_fee() { return success(val(std::to_string(tx::get_min_network_fee()))); }

val raw_get_base_fee_per_word() {
  return success(val(std::to_string(tx::get_base_fee_per_word())));
}

}  // namespace

// The names exported here must match what the interface calls.
EMSCRIPTEN_BINDINGS(quillory_tx_signing) {
  emscripten::function("raw_createAndSignTx", &raw_create_and_sign_tx);
  emscripten::function("raw_createAndSignTxWithOptions", &raw_create_and_sign_tx_with_options);
  emscripten::function("raw_signTxJam", &raw_sign_tx_jam);
  emscripten::function("raw_signTxJamSelected", &raw_sign_tx_jam_selected);
  emscripten::function("raw_composeUnsignedTx", &raw_compose_unsigned_tx);
  emscripten::function("raw_verifySignedDraft", &raw_verify_signed_draft);
  emscripten::function("raw_verifyPartialSignedDraft", &raw_verify_partial_signed_draft);
  emscripten::function("raw_merge_signed_tx", &raw_merge_signed_tx);
  emscripten::function("raw_maxSendAmount", &raw_max_send_amount);
  emscripten::function("raw_getMinNetworkFee", &raw_get_min_network_fee);
  emscripten::function("raw_getBaseFeePerWord", &raw_get_base_fee_per_word);
}
