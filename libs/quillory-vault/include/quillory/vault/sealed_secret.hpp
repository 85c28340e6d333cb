#pragma once

#include <string>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/vault.hpp"

namespace quillory::vault {

// Small values kept outside the vault (such as a provider API key) sealed under the VMK of the
// unlocked vault and bound to a context text: base64(nonce ‖ ciphertext ‖ tag), with
// "morvex-secret-v1:" + context as associated data.
Result<std::string> seal_secret(VaultKey key, const std::string& context,
                                const SecretString& value);
Result<SecretString> open_secret(VaultKey key, const std::string& context,
                                 const std::string& envelope);

}  // namespace quillory::vault
