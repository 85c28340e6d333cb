#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/kdf.hpp"
#include "quillory/vault/record.hpp"
#include "quillory/vault/secret_json.hpp"
#include "quillory/vault/wallet_record.hpp"

// The vault core's operations. None keeps a file: each takes the stored record as a value and
// returns the updated record (with one more log entry); the only state is the table of
// unlocked master keys, addressed by the `vaultKey` handle.
namespace quillory::vault {

using VaultKey = std::uint32_t;

struct VaultPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
};

struct UnlockVaultPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
  std::vector<WalletSummary> wallets;
};

struct CheckPasswordPayload {
  VaultExtern vault;
  bool matches = false;
};

struct LockVaultPayload {
  std::vector<VaultLogEntryExtern> log;
};

// The payload of importWallet, renameWallet and getPubkey.
struct WalletPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
  WalletSummary wallet;
};

struct DeleteWalletPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
  bool deleted = false;
};

struct WalletsPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
  std::vector<WalletSummary> wallets;
};

struct ExportWalletPayload {
  VaultExtern vault;
  VaultKey vault_key = 0;
  Json wallet;  // the full key record, secrets included
};

// New vaults take kDefaultKdfParams; the parameter overload exists for tools and tests that
// need cheap vaults and is never used for a user's vault.
Result<VaultPayload> build_vault(const SecretString& password);
Result<VaultPayload> build_vault(const SecretString& password, const KdfParams& params);

Result<UnlockVaultPayload> unlock_vault(const SecretString& password, VaultExtern vault);
Result<CheckPasswordPayload> check_password(const SecretString& password, VaultExtern vault,
                                            VaultKey key);
// Re-wraps the unlocked vault's master key under `new_password` (fresh salt and nonce, the
// record's own KDF costs); `old_password` must unwrap this same key. The encrypted data and the
// handle stay as they are, so the returned record replaces the stored one in one write.
Result<VaultPayload> change_password(const SecretString& old_password,
                                     const SecretString& new_password, VaultExtern vault,
                                     VaultKey key);
Result<LockVaultPayload> lock_vault(VaultExtern vault, VaultKey key);
Status free_vault_key(VaultKey key);

Result<WalletsPayload> get_wallets(VaultExtern vault, VaultKey key);
Result<WalletPayload> get_pubkey(VaultExtern vault, VaultKey key, const std::string& nickname);
Result<ExportWalletPayload> export_wallet(VaultExtern vault, VaultKey key,
                                          const std::string& nickname);

Result<WalletPayload> import_wallet(VaultExtern vault, VaultKey key, const std::string& nickname,
                                    const SecretString& key_text);
Result<WalletPayload> rename_wallet(VaultExtern vault, VaultKey key,
                                    const std::string& old_nickname,
                                    const std::string& new_nickname);
Result<DeleteWalletPayload> delete_wallet(VaultExtern vault, VaultKey key,
                                          const std::string& nickname);

// The payloads as the JSON objects the interface receives.
Json to_json(const VaultPayload& payload);
Json to_json(const UnlockVaultPayload& payload);
Json to_json(const CheckPasswordPayload& payload);
Json to_json(const LockVaultPayload& payload);
Json to_json(const WalletPayload& payload);
Json to_json(const DeleteWalletPayload& payload);
Json to_json(const WalletsPayload& payload);
Json to_json(const ExportWalletPayload& payload);

}  // namespace quillory::vault
