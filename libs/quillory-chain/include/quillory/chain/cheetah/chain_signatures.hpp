#pragma once

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// The bridge between the Cheetah code and the transaction model's key and signature records.
namespace quillory::chain::cheetah {

Point to_point(const SchnorrPubkey& pubkey);
SchnorrPubkey to_pubkey(const Point& point);
SchnorrSignature to_chain_signature(const Signature& signature);

// A %pkh witness entry as the chain checks it: the key hashes to the entry's pkh and the
// signature verifies over the spend's signature hash.
bool verify_pkh_entry(const PkhSignatureEntry& entry, const Digest& signature_hash);

// Signs a spend's signature hash and returns the entry to put in its witness.
Result<PkhSignatureEntry> sign_pkh_entry(const Scalar& private_key, const Digest& signature_hash);

}  // namespace quillory::chain::cheetah
