/*
 * Turns vault data into an encrypted text blob and back. On the way out, the padding bytes and the
 * wallets object become JSON, which is sealed under `vmk` with a fresh random nonce and the fixed
 * associated label. The nonce is prepended to the sealed bytes and the whole is base64-encoded.
 * Decryption runs the same steps in reverse, then checks the parsed JSON's shape before building a
 * `VaultData`.
 */
#include "quillory/vault/vault_data.hpp"

#include "crypto.hpp"
#include "quillory/base64.hpp"
#include "quillory/vault/secret_json_reader.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

namespace {

// Seal and open both pass this label, so a blob opens only under it; changing it makes every
// existing blob fail to decrypt.
constexpr std::string_view kDataAssociated = "vault-data";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Padding is written as a JSON array with one number per byte, the form `read_padding` expects
// back; the wallets are stored exactly as held.
Json to_json(const VaultData& data) {
  Json padding = Json::array();
  for (const std::uint8_t byte : data.padding) padding.push_back(byte);
  Json out = Json::object();
  out["padding"] = std::move(padding);
  out["wallets"] = data.wallets;
  return out;
}

// The length must equal `kPaddingBytes` exactly, and each element must be an unsigned number no
// larger than 0xFF, so 256 or -1 is refused.
Status read_padding(const Json& value, VaultData& data) {
  if (!value.is_array() || value.size() != kPaddingBytes) {
    return fail("`padding` must be an array of 32 bytes");
  }
  for (std::size_t i = 0; i < kPaddingBytes; ++i) {
    if (!value[i].is_number_unsigned() || value[i].get<std::uint64_t>() > 0xFF) {
      return fail("`padding` must be an array of 32 bytes");
    }
    data.padding[i] = static_cast<std::uint8_t>(value[i].get<std::uint64_t>());
  }
  return {};
}

// Every wallet record is checked before anything is copied, so one bad record fails the whole load
// and the error names its nickname; padding is read only after the wallets pass.
Result<VaultData> vault_data_from(Json&& value) {
  if (!value.is_object()) return fail("expected an object");
  const auto padding = value.find("padding");
  if (padding == value.end()) return fail("missing field `padding`");
  const auto wallets = value.find("wallets");
  if (wallets == value.end()) return fail("missing field `wallets`");
  if (!wallets->is_object()) return fail("`wallets` must be an object");
  for (const auto& [nickname, wallet] : wallets->items()) {
    auto shape = check_wallet_record(wallet);
    if (!shape) return fail(shape.message() + " (wallet " + to_std(SecretText(nickname)) + ")");
  }
  VaultData data;
  QUILLORY_TRY(read_padding(*padding, data));
  data.wallets = std::move(*wallets);
  return data;
}

}  // namespace

// Blob layout: `kNonceBytes` of nonce, then the output of `seal`, all in base64. If random
// generation fails, the call stops instead of sealing with the zeroed nonce.
Result<std::string> encrypt_vault_data(const VaultData& data, const SecretBytes& vmk) {
  const SecretText plaintext = dump_json(to_json(data));
  std::array<std::uint8_t, crypto::kNonceBytes> nonce{};
  auto random = crypto::random_fill(nonce);
  if (!random) return fail("failed to generate data nonce: " + random.message());
  const auto sealed = crypto::seal(bytes_of(plaintext), bytes_of(kDataAssociated), nonce, vmk);
  std::vector<std::uint8_t> blob(nonce.begin(), nonce.end());
  blob.insert(blob.end(), sealed.begin(), sealed.end());
  return base64_encode(blob);
}

Result<VaultData> decrypt_vault_data(std::string_view blob, const SecretBytes& vmk) {
  auto bytes = base64_decode(blob);
  if (!bytes) return fail("failed to decode vault data: " + bytes.message());
  // A blob shorter than nonce plus tag cannot hold a sealed message, and this check also keeps the
  // later `first` and `subspan` calls in range.
  if (bytes->size() < crypto::kNonceBytes + crypto::kTagBytes) {
    return fail("vault data blob too short");
  }
  const std::span<const std::uint8_t> all(*bytes);
  SecretBytes plaintext;
  if (!crypto::open(plaintext, all.subspan(crypto::kNonceBytes), bytes_of(kDataAssociated),
                    all.first(crypto::kNonceBytes), vmk)) {
    return fail("failed to decrypt vault data");
  }
  // The plaintext is viewed in place, so no ordinary string copy of it is made.
  const std::string_view text(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  auto value = read_secret_json(text);
  if (!value) return fail("failed to deserialize vault data: " + value.message());
  auto data = vault_data_from(std::move(*value));
  if (!data) return fail("failed to deserialize vault data: " + data.message());
  return data;
}

}  // namespace quillory::vault
