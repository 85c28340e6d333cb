#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/secret_json.hpp"

namespace quillory::vault {

inline constexpr std::size_t kPaddingBytes = 32;

// The decrypted content of a vault: random padding fixed at build time, and the key records
// by nickname.
struct VaultData {
  std::array<std::uint8_t, kPaddingBytes> padding{};
  Json wallets = Json::object();
};

// base64(nonce ‖ ciphertext ‖ tag) of the compact JSON, ChaCha20-Poly1305 under the VMK with
// "vault-data" as associated data; a fresh nonce every time.
Result<std::string> encrypt_vault_data(const VaultData& data, const SecretBytes& vmk);
Result<VaultData> decrypt_vault_data(std::string_view blob, const SecretBytes& vmk);

}  // namespace quillory::vault
