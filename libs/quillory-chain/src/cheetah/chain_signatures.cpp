#include "quillory/chain/cheetah/chain_signatures.hpp"

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/secret.hpp"

namespace quillory::chain::cheetah {

Point to_point(const SchnorrPubkey& pubkey) {
  return {F6{pubkey.x}, F6{pubkey.y}, pubkey.inf == 0};
}

SchnorrPubkey to_pubkey(const Point& point) {
  return {point.x.c, point.y.c, point.inf ? 0ULL : 1ULL};
}

SchnorrSignature to_chain_signature(const Signature& signature) {
  return {scalar_to_t8(signature.challenge), scalar_to_t8(signature.response)};
}

bool verify_pkh_entry(const PkhSignatureEntry& entry, const Digest& signature_hash) {
  Point key = to_point(entry.pubkey);
  // The hash binds the key to the lock; an infinite or unbased key never hashes to a real pkh,
  // but the arithmetic must not see one either.
  if (key.inf || public_key_hash(key) != entry.pkh || !on_curve(key)) return false;
  return verify_t8(key, signature_hash, entry.signature.chal, entry.signature.sig);
}

Result<PkhSignatureEntry> sign_pkh_entry(const Scalar& private_key, const Digest& signature_hash) {
  auto key = public_key_from_private(private_key);
  if (!key.ok()) return key.error();
  Scalar reduced = reduce_mod_order(private_key);
  auto signature = sign_digest(reduced, signature_hash);
  secure_zero(&reduced, sizeof reduced);
  if (!signature.ok()) return signature.error();
  return PkhSignatureEntry{public_key_hash(*key), to_pubkey(*key), to_chain_signature(*signature)};
}

}  // namespace quillory::chain::cheetah
