/*
 * Implements the vault operations on a VaultExtern record. A password is stretched by Argon2id
 * into a KEK that unwraps the 32-byte VMK. While unlocked, the VMK lives in the process-wide
 * VmkSlots under a VaultKey. Each later operation copies it out, decrypts the wallet data into an
 * OpenVault, changes it, re-encrypts it and appends a log entry. Records are taken and returned by
 * value, so each change reaches the caller only through the returned payload.
 */
#include "quillory/vault/vault.hpp"

#include <array>

#include "crypto.hpp"
#include "quillory/base64.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vault_data.hpp"
#include "quillory/vault/vmk_slots.hpp"

namespace quillory::vault {

namespace {

// The decrypted state one operation works on; both members wipe themselves.
struct OpenVault {
  SecretBytes vmk;
  VaultData data;
};

Result<std::vector<std::uint8_t>> decode_field(const std::string& text, const std::string& field,
                                               std::size_t length) {
  auto bytes = base64_decode(text);
  // Every field is base64 and must decode to exactly `length` bytes; errors name the field, e.g.
  // "wrappedVmk.tag has invalid length".
  if (!bytes) return fail("failed to decode " + field + ": " + bytes.message());
  if (bytes->size() != length) return fail(field + " has invalid length");
  return bytes;
}

template <std::size_t N>
Status random_field(std::array<std::uint8_t, N>& out, const char* failure_prefix) {
  auto random = crypto::random_fill(out);
  if (!random) return fail(failure_prefix + random.message());
  return {};
}

// Derives the KEK from the password with the record's parameters and unwraps the VMK: the
// common first half of unlocking and of the password check.
Result<SecretBytes> unwrap_vmk(const SecretString& password, const VaultExtern& vault) {
  // The salt is decoded and Argon2 is run before the wrapped-key fields are checked, so a bad
  // nonce is reported only after key derivation.
  auto salt = decode_field(vault.kdf.salt, "kdf.salt", kSaltBytes);
  if (!salt) return salt.error();
  auto kek = derive_kek(password, *salt, vault.kdf);
  if (!kek) return kek.error();
  const auto& wrapped = vault.wrapped_vmk;
  auto nonce = decode_field(wrapped.nonce, "wrappedVmk.nonce", crypto::kNonceBytes);
  if (!nonce) return nonce.error();
  auto ct = decode_field(wrapped.ct, "wrappedVmk.ct", crypto::kKeyBytes);
  if (!ct) return ct.error();
  auto tag = decode_field(wrapped.tag, "wrappedVmk.tag", crypto::kTagBytes);
  if (!tag) return tag.error();
  // crypto::open expects ciphertext followed by tag, so the 32-byte ct and the 16-byte tag are
  // joined into 48 bytes.
  ct->insert(ct->end(), tag->begin(), tag->end());
  SecretBytes vmk;
  // The salt is the associated data, so wrapped-key fields paired with another record's salt fail
  // here, as does a wrong password.
  if (!crypto::open(vmk, *ct, *salt, *nonce, *kek)) return fail("failed to unwrap VMK");
  return vmk;
}

// Wraps the VMK under a KEK derived from `password` with a fresh salt and nonce, replacing the
// record's kdf and wrappedVmk together; on failure the record is left as it was.
Status wrap_vmk(VaultExtern& vault, const SecretString& password, const KdfParams& params,
                const SecretBytes& vmk) {
  std::array<std::uint8_t, kSaltBytes> salt{};
  QUILLORY_TRY(random_field(salt, "failed to generate vault salt: "));
  // New wraps always use Argon2id, whatever the old record said.
  const KDFExtern kdf{KdfType::Argon2id, base64_encode(salt), params.m, params.t, params.p};
  auto kek = derive_kek(password, salt, kdf);
  if (!kek) return kek.error();
  std::array<std::uint8_t, crypto::kNonceBytes> nonce{};
  QUILLORY_TRY(random_field(nonce, "failed to generate VMK nonce: "));
  // seal returns 32 + 16 = 48 bytes; the split below stores the first 32 as ct and the last 16 as
  // tag, the lengths unwrap_vmk demands.
  const auto wrapped = crypto::seal(vmk.view(), salt, nonce, *kek);
  const std::span<const std::uint8_t> wrapped_view(wrapped);
  vault.kdf = kdf;
  vault.wrapped_vmk = {base64_encode(nonce), base64_encode(wrapped_view.first(crypto::kKeyBytes)),
                       base64_encode(wrapped_view.subspan(crypto::kKeyBytes))};
  return {};
}

Result<OpenVault> open_vault(const VaultExtern& vault, VaultKey key) {
  auto vmk = VmkSlots::global().copy(key);
  if (!vmk) return vmk.error();
  auto data = decrypt_vault_data(vault.data, *vmk);
  if (!data) return data.error();
  return OpenVault{std::move(*vmk), std::move(*data)};
}

Status reencrypt(VaultExtern& vault, const OpenVault& open) {
  // The whole data object is encrypted again; vault.data changes only when encryption succeeds.
  auto blob = encrypt_vault_data(open.data, open.vmk);
  if (!blob) return blob.error();
  vault.data = std::move(*blob);
  return {};
}

std::vector<WalletSummary> summaries_of(const VaultData& data) {
  std::vector<WalletSummary> summaries;
  for (const auto& [nickname, wallet] : data.wallets.items()) {
    summaries.push_back(summarize_wallet(to_std(SecretText(nickname)), wallet));
  }
  return summaries;
}

const Json* find_wallet(const VaultData& data, const std::string& nickname) {
  // Returns nullptr when absent, letting callers choose their own error text.
  const auto it = data.wallets.find(to_text(nickname));
  return it == data.wallets.end() ? nullptr : &*it;
}

Result<const Json*> require_wallet(const VaultData& data, const std::string& nickname) {
  const Json* wallet = find_wallet(data, nickname);
  if (wallet == nullptr) return fail("wallet not found");
  return wallet;
}

// Nicknames become JSON keys of the encrypted data, which must stay valid UTF-8.
Status check_nickname(const std::string& nickname) {
  if (!is_utf8(nickname))
    return fail("failed to serialize vault data: nickname is not valid UTF-8");
  return {};
}

Status check_unused_private_key(const VaultData& data, const Json& wallet) {
  const SecretText& private_key = wallet_private_key(wallet);
  for (const auto& [nickname, existing] : data.wallets.items()) {
    // Each stored wallet is compared, so the same private key cannot be imported under two
    // nicknames.
    if (wallet_private_key(existing) == private_key) {
      return fail("wallet " + to_std(SecretText(nickname)) + " already uses that private key");
    }
  }
  return {};
}

Json vault_and_key(const VaultExtern& vault, VaultKey key) {
  Json out = Json::object();
  out["vault"] = to_json(vault);
  // The shape most payloads share: {"vault": record, "vaultKey": key}.
  out["vaultKey"] = key;
  return out;
}

Json summaries_json(const std::vector<WalletSummary>& summaries) {
  Json list = Json::array();
  for (const auto& summary : summaries) list.push_back(to_json(summary));
  return list;
}

}  // namespace

Result<VaultPayload> build_vault(const SecretString& password) {
  return build_vault(password, kDefaultKdfParams);
}

Result<VaultPayload> build_vault(const SecretString& password, const KdfParams& params) {
  VaultExtern vault;
  // The VMK buffer is sized to kKeyBytes (32) before random_fill writes into it.
  OpenVault open{SecretBytes(crypto::kKeyBytes), {}};
  auto random = crypto::random_fill(open.vmk.span());
  if (!random) return fail("failed to generate vault master key: " + random.message());
  QUILLORY_TRY(wrap_vmk(vault, password, params, open.vmk));
  // The padding is part of the encrypted data, so it must be filled before reencrypt below.
  QUILLORY_TRY(random_field(open.data.padding, "failed to generate vault padding: "));

  append_log(vault, "BUILD_VAULT");
  QUILLORY_TRY(reencrypt(vault, open));
  // The slot is taken last, so a failed build leaves none behind.
  const VaultKey key = VmkSlots::global().insert(std::move(open.vmk));
  return VaultPayload{std::move(vault), key};
}

Result<UnlockVaultPayload> unlock_vault(const SecretString& password, VaultExtern vault) {
  // A wrong password fails in unwrap_vmk; the data is then decrypted before a slot is taken, so
  // neither failure leaves a slot behind.
  auto vmk = unwrap_vmk(password, vault);
  if (!vmk) return vmk.error();
  auto data = decrypt_vault_data(vault.data, *vmk);
  if (!data) return data.error();
  auto wallets = summaries_of(*data);
  const VaultKey key = VmkSlots::global().insert(std::move(*vmk));
  // The UNLOCK entry goes only into the returned record; the encrypted data is untouched.
  append_log(vault, "UNLOCK");
  return UnlockVaultPayload{std::move(vault), key, std::move(wallets)};
}

Result<CheckPasswordPayload> check_password(const SecretString& password, VaultExtern vault,
                                            VaultKey key) {
  auto unwrapped = unwrap_vmk(password, vault);
  if (!unwrapped) return unwrapped.error();
  auto held = VmkSlots::global().copy(key);
  if (!held) return held.error();
  // matches is false only when the password opens this record but yields a VMK different from the
  // one held, for instance with a key from another vault; a wrong password returns an error
  // instead.
  const bool matches = crypto::equal(*unwrapped, *held);
  // The entry is logged whether or not the keys match.
  append_log(vault, "CHECK_PASSWORD");
  return CheckPasswordPayload{std::move(vault), matches};
}

Result<VaultPayload> change_password(const SecretString& old_password,
                                     const SecretString& new_password, VaultExtern vault,
                                     VaultKey key) {
  // The held VMK is fetched first, so an unknown key fails before any Argon2 work.
  auto held = VmkSlots::global().copy(key);
  if (!held) return held.error();
  auto unwrapped = unwrap_vmk(old_password, vault);
  if (!unwrapped) return unwrapped.error();
  // The old password must open this very vault, not merely some record with the same shape.
  if (!crypto::equal(*unwrapped, *held)) return fail("failed to unwrap VMK");
  // The new wrap reuses the current record's cost settings with a fresh salt and nonce.
  auto params = validate_kdf(vault.kdf);
  if (!params) return params.error();
  // Only kdf and wrappedVmk change; the VMK, and so the encrypted data, stay the same and the same
  // VaultKey stays valid.
  QUILLORY_TRY(wrap_vmk(vault, new_password, *params, *held));
  append_log(vault, "CHANGE_PASSWORD");
  return VaultPayload{std::move(vault), key};
}

Result<LockVaultPayload> lock_vault(VaultExtern vault, VaultKey key) {
  // The slot goes first: an unknown key returns the error with nothing logged. Only the log is
  // handed back, not the record.
  QUILLORY_TRY(VmkSlots::global().remove(key));
  append_log(vault, "LOCK");
  return LockVaultPayload{std::move(vault.log)};
}

// Drops the slot without touching any record or log.
Status free_vault_key(VaultKey key) { return VmkSlots::global().remove(key); }

Result<WalletsPayload> get_wallets(VaultExtern vault, VaultKey key) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  // Read-only operations leave the data as it was and change only the log.
  append_log(vault, "GET_WALLETS");
  return WalletsPayload{std::move(vault), key, summaries_of(open->data)};
}

Result<WalletPayload> get_pubkey(VaultExtern vault, VaultKey key, const std::string& nickname) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  auto wallet = require_wallet(open->data, nickname);
  if (!wallet) return wallet.error();
  append_log(vault, "GET_PUBKEY");
  return WalletPayload{std::move(vault), key, summarize_wallet(nickname, **wallet)};
}

Result<ExportWalletPayload> export_wallet(VaultExtern vault, VaultKey key,
                                          const std::string& nickname) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  auto wallet = require_wallet(open->data, nickname);
  if (!wallet) return wallet.error();
  append_log(vault, "EXPORT_WALLET");
  // The payload carries the full wallet record, including its private key.
  return ExportWalletPayload{std::move(vault), key, **wallet};
}

Result<WalletPayload> import_wallet(VaultExtern vault, VaultKey key, const std::string& nickname,
                                    const SecretString& key_text) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  // Checks run in order: name taken, nickname UTF-8, key parsing, record checks, duplicate private
  // key; the first failure is returned and nothing is changed.
  if (find_wallet(open->data, nickname) != nullptr) return fail("wallet already exists");
  QUILLORY_TRY(check_nickname(nickname));
  auto wallet = import_wallet_key(key_text);
  if (!wallet) return wallet.error();
  QUILLORY_TRY(check_wallet_record(*wallet));
  QUILLORY_TRY(check_unused_private_key(open->data, *wallet));
  // The summary is taken before the record is moved into the map.
  WalletSummary summary = summarize_wallet(nickname, *wallet);
  open->data.wallets[to_text(nickname)] = std::move(*wallet);
  QUILLORY_TRY(reencrypt(vault, *open));
  append_log(vault, "IMPORT_WALLET");
  return WalletPayload{std::move(vault), key, std::move(summary)};
}

Result<WalletPayload> rename_wallet(VaultExtern vault, VaultKey key,
                                    const std::string& old_nickname,
                                    const std::string& new_nickname) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  auto& wallets = open->data.wallets;
  // Renaming to the same nickname is allowed and still re-encrypts; if the new name is taken, that
  // error wins over a missing old name.
  if (new_nickname != old_nickname && find_wallet(open->data, new_nickname) != nullptr) {
    return fail("nickname already exists");
  }
  if (find_wallet(open->data, old_nickname) == nullptr) return fail("wallet not found");
  QUILLORY_TRY(check_nickname(new_nickname));
  if (new_nickname != old_nickname) {
    // The record is moved out before erase, which would destroy it.
    Json wallet = std::move(wallets[to_text(old_nickname)]);
    wallets.erase(to_text(old_nickname));
    wallets[to_text(new_nickname)] = std::move(wallet);
  }
  // find_wallet cannot return nullptr here: the wallet was just moved to the new name or already
  // had it.
  WalletSummary summary = summarize_wallet(new_nickname, *find_wallet(open->data, new_nickname));
  QUILLORY_TRY(reencrypt(vault, *open));
  append_log(vault, "RENAME_WALLET");
  return WalletPayload{std::move(vault), key, std::move(summary)};
}

Result<DeleteWalletPayload> delete_wallet(VaultExtern vault, VaultKey key,
                                          const std::string& nickname) {
  auto open = open_vault(vault, key);
  if (!open) return open.error();
  if (find_wallet(open->data, nickname) == nullptr) return fail("wallet not found");
  open->data.wallets.erase(to_text(nickname));
  QUILLORY_TRY(reencrypt(vault, *open));
  append_log(vault, "DELETE_WALLET");
  // deleted is always true on success; a missing wallet is an error instead.
  return DeleteWalletPayload{std::move(vault), key, true};
}

Json to_json(const VaultPayload& payload) {
  return vault_and_key(payload.vault, payload.vault_key);
}

Json to_json(const UnlockVaultPayload& payload) {
  Json out = vault_and_key(payload.vault, payload.vault_key);
  out["wallets"] = summaries_json(payload.wallets);
  return out;
}

// Unlike the others, this payload carries no vaultKey.
Json to_json(const CheckPasswordPayload& payload) {
  Json out = Json::object();
  out["vault"] = to_json(payload.vault);
  out["matches"] = payload.matches;
  return out;
}

Json to_json(const LockVaultPayload& payload) {
  Json out = Json::object();
  out["log"] = log_to_json(payload.log);
  return out;
}

Json to_json(const WalletPayload& payload) {
  Json out = vault_and_key(payload.vault, payload.vault_key);
  out["wallet"] = to_json(payload.wallet);
  return out;
}

Json to_json(const DeleteWalletPayload& payload) {
  Json out = vault_and_key(payload.vault, payload.vault_key);
  out["deleted"] = payload.deleted;
  return out;
}

Json to_json(const WalletsPayload& payload) {
  Json out = vault_and_key(payload.vault, payload.vault_key);
  out["wallets"] = summaries_json(payload.wallets);
  return out;
}

Json to_json(const ExportWalletPayload& payload) {
  Json out = vault_and_key(payload.vault, payload.vault_key);
  out["wallet"] = payload.wallet;
  return out;
}

}  // namespace quillory::vault
