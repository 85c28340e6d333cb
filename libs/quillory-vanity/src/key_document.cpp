/*
 * Builds the key text a user receives for a found key, and confirms a mnemonic match before
 * building it. verify_mnemonic_match derives the entropy's wallet twice, once through
 * Wallet::from_key and once through ExtendedKey::from_seed. Both derivations must agree on the
 * address and the private key, and the address must match the masks. Only then is key_document
 * called, with the mnemonic members at its head.
 */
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

// Writes the value inside quotes exactly as given, with no escaping; `last` drops the trailing
// comma so that the final member closes the object.
void append_member(std::string& out, std::string_view name, std::string_view value, bool last) {
  out.append("  \"").append(name).append("\": \"").append(value).append(last ? "\"\n" : "\",\n");
}

}  // namespace

// Members come in a fixed order: the head members, then the key in hex and in base58, then pkh,
// then the public key. The key's text forms and the whole document are held as SecretString.
SecretString key_document(std::span<const DocumentMember> head,
                          std::span<const std::uint8_t> private_key, std::string_view pkh,
                          const chain::cheetah::Point& public_key) {
  SecretString hex(to_hex(private_key));
  SecretString b58(base58_encode(private_key));
  SecretString doc;
  std::string& out = doc.mutable_str();
  out.reserve(512);
  out.append("{\n");
  for (const auto& member : head) append_member(out, member.name, member.value, false);
  append_member(out, "secret_key_hex_be", hex.str(), false);
  append_member(out, "secret_key_base58", b58.str(), false);
  append_member(out, "pkh", pkh, false);
  append_member(out, "public_key_base58", chain::cheetah::point_text(public_key), true);
  out.append("}");
  return doc;
}

Result<VerifiedMatch> verify_mnemonic_match(const Entropy& entropy, const PrefixMasks& masks,
                                            std::string_view found_address) {
  auto phrase = keys::mnemonic_from_entropy(entropy);
  if (!phrase.ok()) return fail(std::string(kVerificationFailedMessage));
  // The import path a created wallet goes through gives the address users will see.
  auto wallet = keys::Wallet::from_key(phrase->sentence.str());
  // Fails unless the import succeeds, gives exactly the address the search found, and that address
  // matches the masks.
  if (!wallet.ok() || wallet->public_key != found_address ||
      !address_matches(masks, wallet->public_key))
    return fail(std::string(kVerificationFailedMessage));
  SecretBytes seed = keys::mnemonic_to_seed(*phrase);
  auto key = keys::ExtendedKey::from_seed(seed.view(), 1);
  // The second derivation must give the same address and the same base58 private key as the wallet
  // import; otherwise the match is refused.
  if (!key.ok() || chain::cheetah::address_text(key->public_key) != wallet->public_key ||
      SecretString(base58_encode(key->private_key->view())).str() != wallet->private_key.str())
    return fail(std::string(kVerificationFailedMessage));
  // The document records the sentence, the master path "m" and an empty passphrase, which is how
  // the seed was derived above.
  const std::array<DocumentMember, 3> head{
      {{"mnemonic", phrase->sentence.str()}, {"derivation_path", "m"}, {"passphrase", ""}}};
  return VerifiedMatch{wallet->public_key, key_document(head, key->private_key->view(),
                                                        wallet->public_key, key->public_key)};
}

}  // namespace quillory::vanity
