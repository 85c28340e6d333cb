#include "quillory/vanity/key_document.hpp"

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/wallet.hpp"

namespace quillory::vanity {

namespace {

// Every value is ASCII without quotes or backslashes (words, hex, base58), so no escaping.
void append_member(std::string& out, std::string_view name, std::string_view value, bool last) {
  out.append("  \"").append(name).append("\": \"").append(value).append(last ? "\"\n" : "\",\n");
}

SecretString document_of(const keys::Mnemonic& phrase, const keys::ExtendedKey& key,
                         const std::string& pkh) {
  const auto& secret = *key.private_key;
  SecretString hex(to_hex(secret.view()));
  SecretString b58(base58_encode(secret.view()));
  SecretString doc;
  std::string& out = doc.mutable_str();
  out.reserve(512);
  out.append("{\n");
  append_member(out, "mnemonic", phrase.sentence.str(), false);
  append_member(out, "derivation_path", "m", false);
  append_member(out, "passphrase", "", false);
  append_member(out, "secret_key_hex_be", hex.str(), false);
  append_member(out, "secret_key_base58", b58.str(), false);
  append_member(out, "pkh", pkh, false);
  append_member(out, "public_key_base58", chain::cheetah::point_text(key.public_key), true);
  out.append("}");
  return doc;
}

}  // namespace

Result<VerifiedMatch> verify_mnemonic_match(const Entropy& entropy, const PrefixMasks& masks,
                                            std::string_view found_address) {
  auto phrase = keys::mnemonic_from_entropy(entropy);
  if (!phrase.ok()) return fail(std::string(kVerificationFailedMessage));
  // The import path a created wallet goes through gives the address users will see.
  auto wallet = keys::Wallet::from_key(phrase->sentence.str());
  if (!wallet.ok() || wallet->public_key != found_address ||
      !address_matches(masks, wallet->public_key))
    return fail(std::string(kVerificationFailedMessage));
  SecretBytes seed = keys::mnemonic_to_seed(*phrase);
  auto key = keys::ExtendedKey::from_seed(seed.view(), 1);
  if (!key.ok() || chain::cheetah::address_text(key->public_key) != wallet->public_key ||
      SecretString(base58_encode(key->private_key->view())).str() != wallet->private_key.str())
    return fail(std::string(kVerificationFailedMessage));
  return VerifiedMatch{wallet->public_key, document_of(*phrase, *key, wallet->public_key)};
}

}  // namespace quillory::vanity
