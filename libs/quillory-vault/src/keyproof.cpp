/*
 * Produces a login signature that proves control of a wallet address. sign_keyproof decodes the
 * base58 private key into a self-wiping SigningKey, derives the public key and requires its
 * address text to equal the requested address. It then signs, hex-encodes the challenge and
 * response, and verifies the result again before returning it. sign_keyproof_v1 first exports the
 * named wallet from an unlocked vault and uses only its private key.
 */
#include "quillory/vault/keyproof.hpp"

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/secret.hpp"
#include "quillory/vault/wallet_record.hpp"

namespace quillory::vault {

namespace cheetah = chain::cheetah;

namespace {

// A private key scalar that wipes itself on every path out of scope.
struct SigningKey {
  cheetah::Scalar scalar{};
  SigningKey() = default;
  // Copies are deleted so the scalar is not duplicated into another object.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey() { secure_zero(&scalar, sizeof scalar); }
};

Status read_signing_key(const SecretText& text, SigningKey& key) {
  auto bytes = quillory::base58_decode_secret(std::string_view(text.data(), text.size()));
  // The key must decode to exactly 32 bytes; the big-endian value is then reduced modulo the group
  // order, so values at or above the order are accepted in reduced form.
  if (!bytes || bytes->size() != 32) return fail("Invalid signing key");
  key.scalar = cheetah::reduce_mod_order(
      cheetah::scalar_from_be(std::span<const std::uint8_t, 32>(bytes->data(), 32)));
  return {};
}

// The check a provider makes: the hex texts as sent, read back the way the chain reads them.
bool verifies(const cheetah::Point& point, std::span<const std::uint8_t> message,
              const KeyproofSignature& signature) {
  auto c = keys::limbs_from_hex(signature.chal, "the challenge");
  auto s = keys::limbs_from_hex(signature.sig, "the signature");
  // Either hex text failing to parse counts as not verifying, the same as a bad signature.
  return c.ok() && s.ok() && cheetah::verify_t8(point, keys::message_digest(message), *c, *s);
}

}  // namespace

Result<KeyproofSignature> sign_keyproof(const SecretText& private_key, std::string_view address,
                                        std::span<const std::uint8_t> message) {
  SigningKey key;
  QUILLORY_TRY(read_signing_key(private_key, key));
  auto point = cheetah::public_key_from_private(key.scalar);
  if (!point.ok()) return fail("Invalid signing key");
  // A key that derives a different address fails here, before any signing.
  if (cheetah::address_text(*point) != address) return fail("Signing address mismatch");
  auto signature = keys::sign_message(key.scalar, message);
  if (!signature.ok()) return signature.error();
  KeyproofSignature out{keys::limbs_to_hex(cheetah::scalar_to_t8(signature->challenge)),
                        keys::limbs_to_hex(cheetah::scalar_to_t8(signature->response)),
                        quillory::base58_encode(cheetah::point_bytes(*point))};
  // The signature is checked from its hex form, so an encoding problem is caught before it is
  // sent.
  if (!verifies(*point, message, out)) return fail("Invalid login signature");
  return out;
}

Result<KeyproofSignature> sign_keyproof_v1(const VaultExtern& vault, VaultKey key,
                                           const std::string& nickname, std::string_view address,
                                           std::span<const std::uint8_t> message) {
  auto exported = export_wallet(vault, key, nickname);
  if (!exported) return exported.error();
  return sign_keyproof(wallet_private_key(exported->wallet), address, message);
}

Json to_json(const KeyproofSignature& signature) {
  Json inner = Json::object();
  inner["chal"] = to_text(signature.chal);
  inner["sig"] = to_text(signature.sig);
  Json out = Json::object();
  out["signature"] = std::move(inner);
  out["public_key"] = to_text(signature.public_key);
  return out;
}

}  // namespace quillory::vault
