/*
 * Parses a key with keys::Wallet, then reads the wallet's JSON back through read_secret_json, so
 * the stored record passes the strict reader and holds its strings as SecretText.
 */
#include "quillory/keys/wallet.hpp"
#include "quillory/vault/secret_json_reader.hpp"
#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

Result<Json> import_wallet_key(const SecretString& key_text) {
  auto wallet = keys::Wallet::from_key(key_text.str());
  if (!wallet) return wallet.error();
  const SecretString text = wallet->to_json();
  auto record = read_secret_json(text.str());
  if (!record) return fail("failed to serialize vault data: invalid key record");
  return record;
}

}  // namespace quillory::vault
