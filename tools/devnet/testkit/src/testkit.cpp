/*
 * Builds deterministic test keys, locks, notes and signed version-1 transactions for a development
 * network. A caller makes keys with test_key, places notes under a lock with note_under and
 * describes each spend as a SpendPlan, for instance with payment. build turns plans into a jammed
 * transaction and its base58 id, and minimum_fee prices the same plans. Both go through
 * build_spends, which decodes each plan's jammed note, makes seeds whose parent is that note's
 * hash, attaches a lock proof and signs the seeds-and-fee hash once per signer. The functions that
 * need an Arena create a local one, so no arena is shared between calls.
 */
#include "quillory/devnet/testkit.hpp"

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::devnet::testkit {

using chain::Digest;

Key test_key(uint64_t index) {
  Key key;
  // The secret is the constant plus the index, so a given index always yields the same key; for
  // example, index 3 gives the scalar 0x5eed0003.
  key.secret = chain::cheetah::Scalar::from_u64(0x5eed0000 + index);
  const auto point = *chain::cheetah::public_key_from_private(key.secret);
  key.pkh = chain::cheetah::public_key_hash(point);
  // The address is the base58 form of the public key hash, not of the public key itself.
  key.address = chain::to_b58(key.pkh);
  return key;
}

namespace {

// Requires m signatures from the keys' hashes, and builds the digest set in the caller's arena.
chain::LockPrimitive pkh_primitive(chain::Arena& arena, uint64_t m, std::span<const Key> keys) {
  std::vector<Digest> hashes;
  for (const auto& k : keys) hashes.push_back(k.pkh);
  chain::LockPrimitive p;
  p.kind = chain::PrimitiveKind::kPkh;
  p.m = m;
  p.hashes = *chain::make_digest_set(arena, std::move(hashes));
  return p;
}

}  // namespace

chain::Lock pkh_lock(uint64_t m, std::span<const Key> keys) {
  chain::Arena arena;
  // The lock has exactly one spend condition, and that condition holds only the pkh primitive.
  return *chain::make_lock({chain::SpendCondition{pkh_primitive(arena, m, keys)}});
}

chain::Lock timelocked_lock(const Key& key, chain::TimelockRange relative,
                            chain::TimelockRange absolute) {
  chain::Arena arena;
  chain::LockPrimitive tim;
  tim.kind = chain::PrimitiveKind::kTim;
  tim.relative = relative;
  tim.absolute = absolute;
  // The single condition pairs a 1-of-1 signature primitive with the timelock primitive, so a
  // spend must meet both of them.
  return *chain::make_lock(
      {chain::SpendCondition{pkh_primitive(arena, 1, std::span(&key, 1)), tim}});
}

chain::NoteV1 note_under(const chain::Lock& lock, uint64_t assets, uint64_t origin_page,
                         uint64_t salt) {
  // The salt is hashed into the note's source, so notes under the same lock get distinct names
  // when their salts differ.
  const chain::Source source{chain::hash_atom(salt), false};
  // The name's first part comes from the lock root and its last part from the source; the note
  // data is left empty.
  return {origin_page,
          {chain::first_name(chain::lock_root(lock)), chain::last_name(source)},
          {},
          assets};
}

std::vector<uint8_t> notes_file(std::span<const chain::NoteV1> notes) {
  chain::Arena arena;
  std::vector<chain::Noun> items;
  for (const auto& n : notes) items.push_back(chain::encode(arena, n));
  // The encoded notes are jammed together as a single list, giving one byte vector for the whole
  // batch.
  return chain::jam(arena, arena.list(items));
}

namespace {

Result<chain::SpendEntry> build_spend(chain::Arena& arena, const SpendPlan& plan) {
  auto noun = chain::cue(arena, plan.note_jam);
  if (!noun) return noun.error();
  auto note = chain::decode_note_v1(arena, *noun);
  if (!note) return note.error();
  // This hash becomes the parent of every seed, which ties each output to the note being spent.
  const Digest parent = chain::note_hash(arena, *note);

  std::vector<chain::Seed> seeds;
  for (const auto& o : plan.outputs) {
    // Each output seed has no output source and no note data, only its lock root, its gift and the
    // parent.
    seeds.push_back(chain::Seed{std::nullopt, o.lock_root, {}, o.gift, parent});
  }
  auto seed_set = chain::make_seeds(arena, std::move(seeds));
  if (!seed_set) return seed_set.error();

  chain::Witness witness;
  // With full_proof the proof comes from build_lock_proof. Otherwise it is a non-full proof of the
  // chosen condition with axis 1, the lock root and an empty path. at() throws if `condition` is
  // out of range.
  if (plan.full_proof) {
    auto proof = chain::build_lock_proof(plan.lock, plan.condition);
    if (!proof) return proof.error();
    witness.proof = std::move(*proof);
  } else {
    witness.proof = {
        false, plan.lock.conditions.at(plan.condition), 1, chain::lock_root(plan.lock), {}};
  }
  // The signed hash covers the seed set and the fee, so changing any output or the fee means
  // signing again.
  const Digest sig_hash = chain::signature_hash(arena, *seed_set, plan.fee);
  std::vector<chain::PkhSignatureEntry> entries;
  for (const auto& signer : plan.signers) {
    auto entry = chain::cheetah::sign_pkh_entry(signer.secret, sig_hash);
    if (!entry) return entry.error();
    entries.push_back(*entry);
  }
  auto signatures = chain::make_pkh_signatures(arena, std::move(entries));
  if (!signatures) return signatures.error();
  witness.signatures = std::move(*signatures);
  // The spend entry is keyed by the decoded note's name.
  return chain::SpendEntry{note->name,
                           chain::SpendV1{std::move(witness), std::move(*seed_set), plan.fee}};
}

}  // namespace

namespace {

Result<chain::Spends> build_spends(chain::Arena& arena, std::span<const SpendPlan> spends) {
  std::vector<chain::SpendEntry> entries;
  for (const auto& plan : spends) {
    auto entry = build_spend(arena, plan);
    if (!entry) return entry.error();
    entries.push_back(std::move(*entry));
  }
  return chain::make_spends(arena, std::move(entries));
}

}  // namespace

Result<BuiltTx> build(std::span<const SpendPlan> spends, const BuildOptions& options) {
  chain::Arena arena;
  auto spend_map = build_spends(arena, spends);
  if (!spend_map) return spend_map.error();
  // The id is first computed from the spends. A carried_id then replaces it, so the jammed
  // transaction can carry an id that was not derived from its spends.
  chain::RawTransactionV1 tx{chain::transaction_id(arena, *spend_map), std::move(*spend_map)};
  if (options.carried_id) tx.id = *options.carried_id;
  return BuiltTx{chain::jam(arena, chain::encode(arena, tx)), chain::to_b58(tx.id)};
}

Result<uint64_t> minimum_fee(std::span<const SpendPlan> spends) {
  chain::Arena arena;
  auto spend_map = build_spends(arena, spends);
  if (!spend_map) return spend_map.error();
  // Counts the words of the spend map; the result feeds chain::minimum_fee.
  auto words = chain::count_words(arena, *spend_map, std::nullopt);
  if (!words) return words.error();
  return chain::minimum_fee(*words, std::nullopt);
}

SpendPlan payment(const std::vector<uint8_t>& note_jam, uint64_t note_assets, const Key& owner,
                  const Digest& to_lock_root, uint64_t amount, uint64_t fee) {
  SpendPlan plan;
  plan.note_jam = note_jam;
  plan.lock = pkh_lock(1, std::span(&owner, 1));
  plan.signers = {owner};
  plan.outputs = {{to_lock_root, amount}};
  // Change is worked out in unsigned arithmetic. For example, 1000 assets with amount 600 and fee
  // 10 give change 390, which goes back under the owner's own lock. When amount plus fee equals
  // the assets exactly, no change output is added.
  const uint64_t change = note_assets - amount - fee;
  if (change > 0) plan.outputs.push_back({chain::lock_root(plan.lock), change});
  plan.fee = fee;
  return plan;
}

}  // namespace quillory::devnet::testkit
