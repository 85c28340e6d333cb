#pragma once

#include <span>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// Nouns of the chain types. Decoders take exactly the nouns the chain's types describe and
// refuse anything else whole, naming what was wrong; every z-set and z-map must be canonical.
namespace quillory::chain {

Noun encode(Arena& arena, const Digest& digest);
Noun encode(Arena& arena, const Name& name);
Noun encode(Arena& arena, const Source& source);
Noun encode(Arena& arena, const NoteData& data);
Noun encode(Arena& arena, const SchnorrPubkey& pubkey);
Noun encode(Arena& arena, const SchnorrSignature& signature);
Noun encode(Arena& arena, const LockPrimitive& primitive);
Noun encode(Arena& arena, const SpendCondition& condition);
Noun encode(Arena& arena, const Lock& lock);
Noun encode(Arena& arena, const LockMerkleProof& proof);
Noun encode(Arena& arena, const Witness& witness);
Noun encode(Arena& arena, const Seed& seed);
Noun encode(Arena& arena, const Seeds& seeds);
Noun encode(Arena& arena, const Spend& spend);
Noun encode(Arena& arena, const Spends& spends);
Noun encode(Arena& arena, const RawTransactionV1& tx);
Noun encode(Arena& arena, const WalletTransaction& tx);
Noun encode(Arena& arena, const NoteV1& note);

Result<Name> decode_name(const Arena& arena, Noun noun);
Result<Source> decode_source(const Arena& arena, Noun noun);
Result<NoteData> decode_note_data(const Arena& arena, Noun noun);
Result<SchnorrPubkey> decode_pubkey(const Arena& arena, Noun noun);
Result<SchnorrSignature> decode_signature(const Arena& arena, Noun noun);
Result<LockPrimitive> decode_primitive(const Arena& arena, Noun noun);
Result<SpendCondition> decode_spend_condition(const Arena& arena, Noun noun);
Result<Lock> decode_lock(const Arena& arena, Noun noun);
Result<LockMerkleProof> decode_lock_proof(const Arena& arena, Noun noun);
Result<Witness> decode_witness(const Arena& arena, Noun noun);
Result<Seed> decode_seed(const Arena& arena, Noun noun);
Result<Seeds> decode_seeds(const Arena& arena, Noun noun);
Result<Spend> decode_spend(const Arena& arena, Noun noun);
Result<Spends> decode_spends(const Arena& arena, Noun noun);
Result<RawTransactionV1> decode_raw_tx_v1(const Arena& arena, Noun noun);
Result<WalletTransaction> decode_wallet_tx(const Arena& arena, Noun noun);
Result<NoteV1> decode_note_v1(const Arena& arena, Noun noun);
Result<NoteV0> decode_note_v0(const Arena& arena, Noun noun);
Result<RawTransactionV0> decode_raw_tx_v0(const Arena& arena, Noun noun);

// Builders of canonical containers from items in any order. Sets collapse equal elements; maps
// keep the last value given for a key, except note data, which refuses two different values
// for one key ("conflicting note-data values") and empty keys ("empty note-data key").
Result<ZTree<Digest>> make_digest_set(Arena& arena, std::vector<Digest> digests);
Result<NoteData> make_note_data(Arena& arena, std::vector<NoteDataEntry> entries);
Result<Seeds> make_seeds(Arena& arena, std::vector<Seed> seeds);
Result<ZTree<PkhSignatureEntry>> make_pkh_signatures(Arena& arena,
                                                     std::vector<PkhSignatureEntry> entries);
Result<ZTree<HaxEntry>> make_preimages(Arena& arena, std::vector<HaxEntry> entries);
Result<Spends> make_spends(Arena& arena, std::vector<SpendEntry> entries);

// Builds a lock from 1 to 16 conditions, padding with the burn filler up to a power of two
// ("a lock requires 1 through 16 conditions, got N").
Result<Lock> make_lock(std::vector<SpendCondition> conditions);
SpendCondition filler_condition();

// The note-data "lock" entry: [0 lock]. Refuses "unsupported lock-data version".
Result<Lock> decode_lock_data(const Arena& arena, Noun value);
Noun encode_lock_data(Arena& arena, const Lock& lock);

}  // namespace quillory::chain
