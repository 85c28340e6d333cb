/*
 * Turns key text into a wallet, serializes it to JSON text and parses that back with exceptions
 * off, so a malformed serialization becomes a failure instead of a throw.
 */
#include "quillory/chain/cheetah/wallet.hpp"
#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

Result<Json> import_wallet_key(const SecretString& key_text) {
  auto wallet = keys::Wallet::from_key(key_text.str());
  if (!wallet) return wallet.error();
  const SecretString text = wallet->to_json();
  Json record = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded()) return fail("failed to serialize vault data: invalid key record");
  return record;
}

}  // namespace quillory::vault
