#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/result.hpp"
#include "quillory/vault/secret_json.hpp"
#include "quillory/vault/vault.hpp"

// The Keyproof V1 login signature, made where the key lives: inside the vault core.
namespace quillory::vault {

// The chain wallet's message signature of the login text: the challenge and the response as
// eight 32-bit limbs in hexadecimal (`chal`, `sig`), and the signer's public key as the base58
// text of its 97 point bytes.
struct KeyproofSignature {
  std::string chal;
  std::string sig;
  std::string public_key;
};

// Signs with a key record's base58 private key. Fails with "Invalid signing key" unless the
// text is 32 bytes that make a usable key, "Signing address mismatch" unless the key's address
// is `address`, and "Invalid login signature" if the signature does not verify.
Result<KeyproofSignature> sign_keyproof(const SecretText& private_key, std::string_view address,
                                        std::span<const std::uint8_t> message);

// The same with the key of wallet `nickname` of the unlocked vault, read through the export;
// the record is not changed and nothing secret is returned.
Result<KeyproofSignature> sign_keyproof_v1(const VaultExtern& vault, VaultKey key,
                                           const std::string& nickname, std::string_view address,
                                           std::span<const std::uint8_t> message);

// {"signature": {"chal", "sig"}, "public_key"}
Json to_json(const KeyproofSignature& signature);

}  // namespace quillory::vault
