/*
 * Checks the shape of wallet JSON records and reads fields from them. `summarize_wallet` and
 * `wallet_private_key` dereference `find` without checking it, so a record must pass
 * `check_wallet_record` first.
 */
#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

namespace {

bool has_string(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string();
}

// Precondition: `name` exists and holds a string.
std::string string_field(const Json& object, const char* name) {
  return to_std(object.find(name)->get_ref<const SecretText&>());
}

}  // namespace

Status check_wallet_record(const Json& wallet) {
  if (!wallet.is_object()) return fail("a wallet record is not an object");
  if (!has_string(wallet, "publicKey")) return fail("a wallet record lacks `publicKey`");
  if (!has_string(wallet, "privateKey")) return fail("a wallet record lacks `privateKey`");
  const auto xpub = wallet.find("extendedPublicKey");
  // `extendedPublicKey` may be absent, null or a string; any other type is refused.
  if (xpub != wallet.end() && !xpub->is_string() && !xpub->is_null()) {
    return fail("a wallet record has an invalid `extendedPublicKey`");
  }
  return {};
}

WalletSummary summarize_wallet(const std::string& nickname, const Json& wallet) {
  WalletSummary summary{nickname, string_field(wallet, "publicKey"), std::nullopt};
  // A null or absent key leaves the summary's `extended_public_key` empty, and `to_json` below
  // writes that back as null.
  if (has_string(wallet, "extendedPublicKey")) {
    summary.extended_public_key = string_field(wallet, "extendedPublicKey");
  }
  return summary;
}

const SecretText& wallet_private_key(const Json& wallet) {
  return wallet.find("privateKey")->get_ref<const SecretText&>();
}

Json to_json(const WalletSummary& summary) {
  Json out = Json::object();
  out["nickname"] = to_text(summary.nickname);
  out["publicKey"] = to_text(summary.public_key);
  out["extendedPublicKey"] =
      summary.extended_public_key ? Json(to_text(*summary.extended_public_key)) : Json(nullptr);
  return out;
}

}  // namespace quillory::vault
