#pragma once

#include <cstdint>
#include <optional>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// Digests of the chain types, each the digest of the type's hashable tree, computed bottom-up.
// Inputs are expected to have passed their decoder or builder, which check that every hashed
// atom is below p.
namespace quillory::chain {

Digest name_digest(const Name& name);
Digest source_digest(const Source& source);
Digest pubkey_hash(const SchnorrPubkey& pubkey);  // the address: noun hash of [x y inf]
Digest signature_leaf(const SchnorrSignature& signature);
Digest note_data_digest(const Arena& arena, const NoteData& data);
Digest primitive_digest(const LockPrimitive& primitive);
Digest spend_condition_digest(const SpendCondition& condition);
Digest lock_root(const Lock& lock);
Digest lock_proof_digest(const LockMerkleProof& proof);
Digest witness_digest(const Arena& arena, const Witness& witness);
Digest seeds_digest(const Arena& arena, const Seeds& seeds);  // transaction-id form
Digest spend_digest(const Arena& arena, const Spend& spend);
Digest spends_digest(const Arena& arena, const Spends& spends);
Digest transaction_id(const Arena& arena, const Spends& spends);
Digest note_hash(const Arena& arena, const NoteV1& note);
Digest note_hash(const NoteV0& note);
Digest legacy_transaction_id(const RawTransactionV0& tx);

// What a spend's signers sign: the seeds in signature form and the fee.
Digest signature_hash(const Arena& arena, const Seeds& seeds, uint64_t fee);
Digest signature_hash(const Arena& arena, const Spend& spend);

// The first name of a version-1 note locked by `lock_root`.
Digest first_name(const Digest& lock_root);
// The last name of a note from its source.
Digest last_name(const Source& source);

// The stub proof's fixed placeholder digest.
const Digest& stub_proof_sentinel();

// A proof for condition `index` (0-based) of the lock, in full form.
Result<LockMerkleProof> build_lock_proof(const Lock& lock, std::size_t index);

// Checks that the proof reveals a condition of the lock behind `first`: a stub must have axis
// 1 ("invalid proof axis"), the root must give the first name ("lock proof does not authorize
// the input") and the path must climb from the condition to the root ("invalid proof path").
Status check_lock_proof(const LockMerkleProof& proof, const Digest& first);

}  // namespace quillory::chain
