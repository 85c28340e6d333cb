#pragma once

#include <optional>
#include <string>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/secret_json.hpp"

namespace quillory::vault {

// The public face of one wallet of the vault.
struct WalletSummary {
  std::string nickname;
  std::string public_key;                          // the address text
  std::optional<std::string> extended_public_key;  // the zpub text
};

// What the vault itself reads of a key record (the JSON form of a `Wallet`): string
// `publicKey` and `privateKey`, `extendedPublicKey` a string or null. The failure text is the
// reason alone.
Status check_wallet_record(const Json& wallet);

WalletSummary summarize_wallet(const std::string& nickname, const Json& wallet);
const SecretText& wallet_private_key(const Json& wallet);

Json to_json(const WalletSummary& summary);

// The key layer's import as the vault sees it: a key text (a 24-word phrase or a zprv) to the
// JSON form of its `Wallet` record. Failures carry the key layer's messages unchanged.
Result<Json> import_wallet_key(const SecretString& key_text);

}  // namespace quillory::vault
