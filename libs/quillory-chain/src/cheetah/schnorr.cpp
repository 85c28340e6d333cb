/*
 * Signs and verifies Schnorr signatures on the Cheetah curve, with scalars taken modulo the group
 * order. Signing derives the nonce deterministically from the public key, the message and the key
 * limbs. The challenge is the hash of R, the public key and the message. Verification rebuilds R
 * from the response and challenge and compares the hashes. sign_digest and verify_t8 convert
 * between Scalar and the eight 32-bit limbs of T8.
 */
#include "quillory/chain/cheetah/schnorr.hpp"

#include <array>

#include "quillory/secret.hpp"

namespace quillory::chain::cheetah {

namespace {

void absorb_point(VarlenSponge& sponge, const Point& p) {
  sponge.absorb(p.x.c);
  sponge.absorb(p.y.c);
}

// Absorbs the x and y limbs of R, then those of A, then the message, and reduces the digest modulo
// the order. Signer and verifier must absorb in this same order.
Scalar challenge_for(const Point& r, const Point& a, const Digest& m) {
  VarlenSponge sponge;
  absorb_point(sponge, r);
  absorb_point(sponge, a);
  sponge.absorb(m.limbs);
  return digest_to_scalar(sponge.finish().limbs);
}

Error invalid_private_key() { return fail("Invalid private key"); }

}  // namespace

Result<Signature> sign_with_limbs(std::span<const uint64_t> key_limbs, const Digest& message) {
  if (key_limbs.size() > 8) return invalid_private_key();
  Scalar sk;
  for (std::size_t i = 0; i < key_limbs.size(); ++i) {
    if (key_limbs[i] >> 32) return invalid_private_key();
    // Limb i fills half i%2 of word i/2, low half first. For example, limbs [a, b, c] give w[0] =
    // a | b<<32 and w[1] = c.
    sk.w[i / 2] |= key_limbs[i] << (32 * (i % 2));
  }
  if (sk.is_zero() || !below_order(sk)) {
    secure_zero(&sk, sizeof sk);
    return invalid_private_key();
  }
  Point a = mul_generator(sk);
  VarlenSponge nonce_sponge;
  absorb_point(nonce_sponge, a);
  nonce_sponge.absorb(message.limbs);
  // The same key and message always give the same nonce, and therefore the same signature.
  nonce_sponge.absorb(key_limbs);
  Digest nonce_digest = nonce_sponge.finish();
  Scalar nonce = digest_to_scalar(nonce_digest.limbs);
  secure_zero(&nonce_sponge, sizeof nonce_sponge);
  secure_zero(&nonce_digest, sizeof nonce_digest);

  Signature sig;
  bool ok = !nonce.is_zero();
  if (ok) {
    Point r = mul_generator(nonce);
    sig.challenge = challenge_for(r, a, message);
    // Computes s = k + c·sk mod n.
    sig.response = add_mod_order(nonce, mul_mod_order(sig.challenge, sk));
    ok = !sig.challenge.is_zero() && !sig.response.is_zero();
  }
  secure_zero(&nonce, sizeof nonce);
  secure_zero(&sk, sizeof sk);
  if (!ok) return fail("Invalid signature");
  return sig;
}

Result<Signature> sign_digest(const Scalar& private_key, const Digest& message) {
  T8 limbs = scalar_to_t8(private_key);
  auto sig = sign_with_limbs(limbs, message);
  secure_zero(limbs.data(), sizeof limbs);
  if (!sig.ok()) return sig;
  // t8_to_scalar skips zero limbs, so a scalar with a zero 32-bit limb below a nonzero one
  // rebuilds differently. For example, limbs [5, 0, 7, 0, ...] come back as [5, 7, ...], and such
  // a signature would fail verify_t8.
  if (!survives_limb_rebuild(sig->challenge) || !survives_limb_rebuild(sig->response)) {
    return fail(
        "signature limbs do not survive the chain's limb encoding; change the signed data and "
        "sign again");
  }
  return sig;
}

bool verify_signature(const Point& public_key, const Digest& message, const Signature& sig) {
  const Scalar& c = sig.challenge;
  const Scalar& s = sig.response;
  if (c.is_zero() || s.is_zero() || !below_order(c) || !below_order(s)) return false;
  // R' is hashed as it comes out, the point at infinity included.
  Point r = add(mul_generator(s), negate(mul(c, public_key)));
  // With s = k + c·sk, s·G − c·A equals k·G, so an honest signature reproduces R and hashes back
  // to c.
  return challenge_for(r, public_key, message) == c;
}

bool verify_t8(const Point& public_key, const Digest& message, const T8& challenge,
               const T8& response) {
  for (int i = 0; i < 8; ++i) {
    // Each limb must fit in 32 bits before t8_to_scalar packs them.
    if ((challenge[i] >> 32) != 0 || (response[i] >> 32) != 0) return false;
  }
  auto c = t8_to_scalar(challenge);
  auto s = t8_to_scalar(response);
  if (!c || !s) return false;
  return verify_signature(public_key, message, {*c, *s});
}

Result<Point> public_key_from_private(const Scalar& private_key) {
  Scalar k = reduce_mod_order(private_key);
  bool zero = k.is_zero();
  Point p = mul_generator(k);
  secure_zero(&k, sizeof k);
  if (zero) return invalid_private_key();
  return p;
}

}  // namespace quillory::chain::cheetah
