// The vault core for the interface's vault engine. Records and payloads cross the boundary as
// JSON text; a failure crosses as its message alone. The raw functions answer "1" + result or
// "0" + message, and the module's JavaScript wrapper (api.js) turns the latter into a thrown
// Error only after every C++ object of the call has been destroyed and its secrets wiped.
#include <emscripten/bind.h>

#include <algorithm>
#include <string>
#include <utility>

#include "quillory/chain/cheetah/wallet.hpp"
#include "quillory/vault/sealed_secret.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vault.hpp"

namespace {

using namespace quillory;
using namespace quillory::vault;

std::string success(std::string text) { return "1" + std::move(text); }
std::string failure(const std::string& message) { return "0" + message; }

template <class T>
std::string answer(const Result<T>& result) {
  if (!result) return failure(result.message());
  return success(to_std(dump_json(to_json(*result))));
}

// Parses the record and runs one operation on it: every operation but building takes one.
template <class Op>
std::string with_record(const std::string& record_json, Op&& op) {
  auto record = parse_vault(record_json);
  if (!record) return failure(record.message());
  return answer(op(std::move(*record)));
}

std::string raw_build_vault(std::string password) {
  return answer(build_vault(SecretString(std::move(password))));
}

std::string raw_unlock_vault(std::string password, const std::string& record) {
  const SecretString secret(std::move(password));
  return with_record(record, [&](VaultExtern v) { return unlock_vault(secret, std::move(v)); });
}

std::string raw_check_password(std::string password, const std::string& record, VaultKey key) {
  const SecretString secret(std::move(password));
  return with_record(record,
                     [&](VaultExtern v) { return check_password(secret, std::move(v), key); });
}

std::string raw_lock_vault(const std::string& record, VaultKey key) {
  return with_record(record, [&](VaultExtern v) { return lock_vault(std::move(v), key); });
}

std::string raw_get_wallets(const std::string& record, VaultKey key) {
  return with_record(record, [&](VaultExtern v) { return get_wallets(std::move(v), key); });
}

std::string raw_get_pubkey(const std::string& record, VaultKey key, const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return get_pubkey(std::move(v), key, nickname); });
}

std::string raw_export_wallet(const std::string& record, VaultKey key,
                              const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return export_wallet(std::move(v), key, nickname); });
}

std::string raw_import_wallet(const std::string& record, VaultKey key, const std::string& nickname,
                              std::string key_text) {
  const SecretString secret(std::move(key_text));
  return with_record(
      record, [&](VaultExtern v) { return import_wallet(std::move(v), key, nickname, secret); });
}

std::string raw_rename_wallet(const std::string& record, VaultKey key, const std::string& from,
                              const std::string& to) {
  return with_record(record,
                     [&](VaultExtern v) { return rename_wallet(std::move(v), key, from, to); });
}

std::string raw_delete_wallet(const std::string& record, VaultKey key,
                              const std::string& nickname) {
  return with_record(record,
                     [&](VaultExtern v) { return delete_wallet(std::move(v), key, nickname); });
}

std::string raw_free_vault_key(VaultKey key) {
  const auto freed = free_vault_key(key);
  return freed ? success("") : failure(freed.message());
}

std::string raw_seal_secret(VaultKey key, const std::string& context, std::string value) {
  auto envelope = seal_secret(key, context, SecretString(std::move(value)));
  return envelope ? success(std::move(*envelope)) : failure(envelope.message());
}

std::string raw_open_secret(VaultKey key, const std::string& context, const std::string& envelope) {
  auto value = open_secret(key, context, envelope);
  return value ? success(value->str()) : failure(value.message());
}

// The 24 words of a new recovery phrase, as a JSON list.
std::string raw_generate_key() {
  auto mnemonic = keys::generate_key();
  if (!mnemonic) return failure(mnemonic.message());
  Json words = Json::array();
  const std::string& sentence = mnemonic->sentence.str();
  for (std::size_t start = 0; start <= sentence.size();) {
    const std::size_t end = std::min(sentence.find(' ', start), sentence.size());
    words.push_back(to_text(std::string_view(sentence).substr(start, end - start)));
    start = end + 1;
  }
  return success(to_std(dump_json(words)));
}

// The address a key text (phrase or zprv) would have.
std::string raw_validate_wallet_key(std::string key_text) {
  const SecretString secret(std::move(key_text));
  auto address = keys::validate_wallet_key(secret.str());
  return address ? success(std::move(*address)) : failure(address.message());
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_vault) {
  emscripten::function("rawBuildVault", &raw_build_vault);
  emscripten::function("rawUnlockVault", &raw_unlock_vault);
  emscripten::function("rawCheckPassword", &raw_check_password);
  emscripten::function("rawLockVault", &raw_lock_vault);
  emscripten::function("rawGetWallets", &raw_get_wallets);
  emscripten::function("rawGetPubkey", &raw_get_pubkey);
  emscripten::function("rawExportWallet", &raw_export_wallet);
  emscripten::function("rawImportWallet", &raw_import_wallet);
  emscripten::function("rawRenameWallet", &raw_rename_wallet);
  emscripten::function("rawDeleteWallet", &raw_delete_wallet);
  emscripten::function("rawFreeVaultKey", &raw_free_vault_key);
  emscripten::function("rawSealSecret", &raw_seal_secret);
  emscripten::function("rawOpenSecret", &raw_open_secret);
  emscripten::function("rawGenerateKey", &raw_generate_key);
  emscripten::function("rawValidateWalletKey", &raw_validate_wallet_key);
}
