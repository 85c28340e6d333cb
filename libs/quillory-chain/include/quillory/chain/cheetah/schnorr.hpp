#pragma once

#include <cstdint>
#include <span>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/result.hpp"

// The chain's Schnorr signatures over Cheetah: deterministic nonce, Tip5 challenge, scalars
// carried as 32-bit limbs.
namespace quillory::chain::cheetah {

struct Signature {
  Scalar challenge;  // c
  Scalar response;   // s
  bool operator==(const Signature&) const = default;
};

// The core definition with the private key given as its 32-bit limbs, least significant first;
// the number of limbs enters the nonce transcript. Fails with "Invalid private key" (a limb of
// 2^32 or more, a zero key or one of n or more) or "Invalid signature" (a zero nonce, challenge
// or response).
Result<Signature> sign_with_limbs(std::span<const uint64_t> key_limbs, const Digest& message);

// How the chain signs (transactions, message and hash signing): the key as exactly eight limbs.
// Also refuses, with "signature limbs do not survive the chain's limb encoding; change the
// signed data and sign again", a signature whose c or s the chain would rebuild differently.
Result<Signature> sign_digest(const Scalar& private_key, const Digest& message);

// The chain's check: 0 < c, s < n, then c = T(H(R' || A || m)) with R' = s·G − c·A. The public
// key must already be validated (decoded strictly or hashed to a committed address).
bool verify_signature(const Point& public_key, const Digest& message, const Signature& sig);

// Verification from limb tuples as they travel: any limb of 2^32 or more is refused, then the
// chain's variable-width rebuild.
bool verify_t8(const Point& public_key, const Digest& message, const T8& challenge,
               const T8& response);

// The public key of a private key: k mod n, times G. Fails with "Invalid private key" when
// k mod n is zero.
Result<Point> public_key_from_private(const Scalar& private_key);

}  // namespace quillory::chain::cheetah
