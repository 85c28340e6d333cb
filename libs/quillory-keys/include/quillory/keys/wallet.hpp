#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// The key record of one software wallet, made from a 24-word phrase or a zprv text.
namespace quillory::keys {

struct Wallet {
  std::string public_key;  // the address text
  std::optional<std::string> extended_public_key;
  SecretString private_key;  // base58 of the 32 key bytes
  std::optional<SecretString> extended_private_key;
  std::optional<ChainCode> chain_code;
  std::optional<std::uint8_t> depth;
  std::optional<std::uint32_t> index;
  std::optional<Fingerprint> parent_fingerprint;
  std::optional<std::uint8_t> version;
  std::optional<std::vector<SecretString>> seedphrase;

  Wallet() = default;
  Wallet(Wallet&&) = default;
  Wallet& operator=(Wallet&&) = default;
  ~Wallet();

  // Key import: surrounding white space is ignored; a text starting with "zprv" is an extended
  // key, anything else a phrase. Failure texts are the import's own (see the .cpp).
  static Result<Wallet> from_key(std::string_view text);

  // The record as JSON with the field names publicKey, extendedPublicKey, privateKey,
  // extendedPrivateKey, chainCode, depth, index, parentFingerprint, version and seedphrase.
  SecretString to_json() const;
};

// 24 new words from 32 bytes of the platform's random source ("entropy rng: ..." or
// "mnemonic: ..." on failure). Nothing is stored.
Result<Mnemonic> generate_key();

// The address the key would have: the key import, keeping only publicKey.
Result<std::string> validate_wallet_key(std::string_view text);

}  // namespace quillory::keys
