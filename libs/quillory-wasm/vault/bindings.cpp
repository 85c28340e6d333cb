// The vault core for the interface's vault engine. Records and payloads cross the boundary as
// JSON text written straight from the core's wiping JSON buffer; passwords, key texts and
// sealed values arrive as secrets (boundary.hpp). The Keyproof login is signed here, by
// nickname, so no private key ever leaves the module.
#include <emscripten/bind.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "boundary.hpp"
#include "quillory/keys/wallet.hpp"
#include "quillory/vault/keyproof.hpp"
#include "quillory/vault/sealed_secret.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vault.hpp"

namespace {

using namespace quillory;
using namespace quillory::vault;
using quillory::wasm::failure;
using quillory::wasm::secret_text_arg;
using quillory::wasm::success;
using quillory::wasm::text_value;
using quillory::wasm::val;

// Every payload leaves as the JSON text that dump_json writes.
val json_value(const Json& json) { return text_value(dump_json(json)); }

// Turns a core result into the boundary's envelope, converting the payload with its to_json
// overload.
template <class T>
val answer(const Result<T>& result) {
  return wasm::answer(result, [](const T& payload) { return json_value(to_json(payload)); });
}

// Parses the record and runs one operation on it: every operation but building takes one.
template <class Op>
val with_record(const std::string& record_json, Op&& op) {
  // A record that does not parse fails with the parser's message, and the operation never runs.
  auto record = parse_vault(record_json);
  if (!record) return failure(record.message());
  // The parsed record is moved into the operation, which takes it by value.
  return answer(op(std::move(*record)));
}

// Builds a new vault from the password alone; it is the one operation that needs no record.
val raw_build_vault(const val& password) {
  const auto secret = secret_text_arg(password, "the password");
  if (!secret) return failure(secret.message());
  return answer(build_vault(*secret));
}

// The password argument is checked before the record is parsed, so a bad password argument is the
// error reported even when the record is also bad.
val raw_unlock_vault(const val& password, const std::string& record) {
  const auto secret = secret_text_arg(password, "the password");
  if (!secret) return failure(secret.message());
  return with_record(record, [&](VaultExtern v) { return unlock_vault(*secret, std::move(v)); });
}

val raw_check_password(const val& password, const std::string& record, VaultKey key) {
  const auto secret = secret_text_arg(password, "the password");
  if (!secret) return failure(secret.message());
  return with_record(record,
                     [&](VaultExtern v) { return check_password(*secret, std::move(v), key); });
}

// The current password is read and checked before the new one, and both before the record.
val raw_change_password(const val& old_password, const val& new_password, const std::string& record,
                        VaultKey key) {
  const auto old_secret = secret_text_arg(old_password, "the current password");
  if (!old_secret) return failure(old_secret.message());
  const auto new_secret = secret_text_arg(new_password, "the new password");
  if (!new_secret) return failure(new_secret.message());
  return with_record(record, [&](VaultExtern v) {
    return change_password(*old_secret, *new_secret, std::move(v), key);
  });
}

val raw_lock_vault(const std::string& record, VaultKey key) {
  return with_record(record, [&](VaultExtern v) { return lock_vault(std::move(v), key); });
}

val raw_get_wallets(const std::string& record, VaultKey key) {
  return with_record(record, [&](VaultExtern v) { return get_wallets(std::move(v), key); });
}

val raw_get_pubkey(const std::string& record, VaultKey key, const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return get_pubkey(std::move(v), key, nickname); });
}

// The one export of a key record the user asks for (the developer panel's "export").
val raw_export_wallet(const std::string& record, VaultKey key, const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return export_wallet(std::move(v), key, nickname); });
}

// The key text is read as a secret and must pass before the record is parsed.
val raw_import_wallet(const std::string& record, VaultKey key, const std::string& nickname,
                      const val& key_text) {
  const auto secret = secret_text_arg(key_text, "the key text");
  if (!secret) return failure(secret.message());
  return with_record(
      record, [&](VaultExtern v) { return import_wallet(std::move(v), key, nickname, *secret); });
}

val raw_rename_wallet(const std::string& record, VaultKey key, const std::string& from,
                      const std::string& to) {
  return with_record(record,
                     [&](VaultExtern v) { return rename_wallet(std::move(v), key, from, to); });
}

val raw_delete_wallet(const std::string& record, VaultKey key, const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return delete_wallet(std::move(v), key, nickname); });
}

// Success carries undefined rather than a payload; otherwise the answer is the core's failure
// message.
val raw_free_vault_key(VaultKey key) {
  const auto freed = free_vault_key(key);
  return freed ? success(val::undefined()) : failure(freed.message());
}

// The login signature of the wallet `nickname`: {"signature": {chal, sig}, "public_key"}.
val raw_sign_keyproof_v1(const std::string& record, VaultKey key, const std::string& nickname,
                         const std::string& address, const std::string& message) {
  // The message bytes are a view over the argument string, which outlives the call.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  // This lambda takes the record by const reference, so unlike the other operations it does not
  // move the record.
  return with_record(record, [&](const VaultExtern& v) {
    return sign_keyproof_v1(v, key, nickname, address, bytes);
  });
}

// Needs no record; the sealed envelope goes back as a plain JS string.
val raw_seal_secret(VaultKey key, const std::string& context, const val& value) {
  const auto secret = secret_text_arg(value, "the value to seal");
  if (!secret) return failure(secret.message());
  auto envelope = seal_secret(key, context, *secret);
  return envelope ? success(val(*envelope)) : failure(envelope.message());
}

// The envelope arrives as a plain string, while the opened value goes out through text_value.
val raw_open_secret(VaultKey key, const std::string& context, const std::string& envelope) {
  auto value = open_secret(key, context, envelope);
  return value ? success(text_value(value->str())) : failure(value.message());
}

// The 24 words of a new recovery phrase, as a JSON list: shown once, on the phrase screen.
val raw_generate_key() {
  auto mnemonic = keys::generate_key();
  if (!mnemonic) return failure(mnemonic.message());
  Json words = Json::array();
  const std::string& sentence = mnemonic->sentence.str();
  // Splits at single spaces. The <= takes the last word once end reaches the size: "ab cd" gives
  // "ab" (end 2, start 3), then "cd" (end 5, start 6), and the loop ends. An empty sentence gives
  // one empty word and doubled spaces give empty words; the number of words is not checked here.
  for (std::size_t start = 0; start <= sentence.size();) {
    const std::size_t end = std::min(sentence.find(' ', start), sentence.size());
    words.push_back(to_text(std::string_view(sentence).substr(start, end - start)));
    start = end + 1;
  }
  return success(json_value(words));
}

// The address a key text (phrase or zprv) would have.
val raw_validate_wallet_key(const val& key_text) {
  const auto secret = secret_text_arg(key_text, "the key text");
  if (!secret) return failure(secret.message());
  // Passes the key text to the core as a string and answers only with the address.
  auto address = keys::validate_wallet_key(secret->str());
  return address ? success(val(*address)) : failure(address.message());
}

}  // namespace

// JS names take a raw_ prefix and camelCase, and each maps to one wrapper above.
EMSCRIPTEN_BINDINGS(quillory_vault) {
  emscripten::function("raw_buildVault", &raw_build_vault);
  emscripten::function("raw_unlockVault", &raw_unlock_vault);
  emscripten::function("raw_checkPassword", &raw_check_password);
  emscripten::function("raw_changePassword", &raw_change_password);
  emscripten::function("raw_lockVault", &raw_lock_vault);
  emscripten::function("raw_getWallets", &raw_get_wallets);
  emscripten::function("raw_getPubkey", &raw_get_pubkey);
  emscripten::function("raw_exportWallet", &raw_export_wallet);
  emscripten::function("raw_importWallet", &raw_import_wallet);
  emscripten::function("raw_renameWallet", &raw_rename_wallet);
  emscripten::function("raw_deleteWallet", &raw_delete_wallet);
  emscripten::function("raw_freeVaultKey", &raw_free_vault_key);
  emscripten::function("raw_signKeyproofV1", &raw_sign_keyproof_v1);
  emscripten::function("raw_sealSecret", &raw_seal_secret);
  emscripten::function("raw_openSecret", &raw_open_secret);
  emscripten::function("raw_generateKey", &raw_generate_key);
  emscripten::function("raw_validateWalletKey", &raw_validate_wallet_key);
}
