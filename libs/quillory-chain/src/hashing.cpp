/*
 * Computes the digests that name chain objects (notes, names, locks, spends, transactions and
 * signature messages) by hashing each atom as a leaf and folding leaves together with `pair`.
 * Multi-field records are right-nested tuples built by `tup`, lists are pair chains ending in leaf
 * 0, and ZTree collections hash each item and then combine the item digests along the tree's
 * stored shape. A lock's root is its single condition's digest, or a leaf holding the condition
 * count paired with a balanced tree of condition digests. `build_lock_proof` and
 * `check_lock_proof` produce and verify Merkle paths from one condition to that root and tie the
 * root to an input's first name.
 */
#include "quillory/chain/hashing.hpp"

#include <array>
#include <span>
#include <vector>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

Digest leaf(uint64_t atom) { return hash_atom(atom); }
Digest pair(const Digest& a, const Digest& b) { return hash_pair(a, b); }

// Right-nested tuple of digests: T(a, b, c) = pair(a, pair(b, c)).
Digest tup(std::initializer_list<Digest> parts) {
  // Folds from the last part leftward, so `parts` must hold at least one digest; with one part the
  // result is that digest itself.
  auto it = std::rbegin(parts);
  Digest acc = *it++;
  for (; it != std::rend(parts); ++it) acc = pair(*it, acc);
  return acc;
}

// The digest of a value hashed as a noun (a leaf over a whole cell). Decoders guarantee the
// atoms are below p, so failure here is a broken invariant.
Digest noun_leaf(const Arena& arena, Noun noun) { return hash_noun(arena, noun).value(); }
// Unlike `noun_leaf`, this hashes the noun as a tree of values; both unwrap the result on the same
// decoder guarantee.
Digest value_tree(const Arena& arena, Noun noun) { return hash_value_tree(arena, noun).value(); }

// Item digests are taken in the order the tree stores its items, and `shape_digest` combines them
// by `tree.shape`, so the result depends on both the items and the shape.
template <class T, class ElementDigest>
Digest tree_digest(const ZTree<T>& tree, ElementDigest element) {
  std::vector<Digest> digests;
  digests.reserve(tree.items.size());
  for (const T& item : tree.items) digests.push_back(element(item));
  return shape_digest(tree.shape, digests);
}

Digest digest_set_digest(const ZTree<Digest>& set) {
  return tree_digest(set, [](const Digest& d) { return d; });
}

// A unit of a based atom: none = leaf 0, some v = pair(leaf 0, leaf v).
Digest bound_digest(const std::optional<uint64_t>& bound) {
  return bound ? pair(leaf(0), leaf(*bound)) : leaf(0);
}

// Min bound first, then max, each as a unit.
Digest range_digest(const TimelockRange& r) {
  return pair(bound_digest(r.min), bound_digest(r.max));
}

// A list of digests as a chain of pairs ending in leaf 0.
Digest digest_list_digest(std::span<const Digest> items) {
  // Builds from the back: items [a, b] give pair(a, pair(b, leaf 0)); an empty span gives leaf 0
  // alone.
  Digest acc = leaf(0);
  for (std::size_t i = items.size(); i-- > 0;) acc = pair(items[i], acc);
  return acc;
}

// Splits at the floor half, so three leaves give pair(c0, pair(c1, c2)). The span must not be
// empty.
Digest condition_tree_digest(std::span<const SpendCondition> leaves) {
  if (leaves.size() == 1) return spend_condition_digest(leaves[0]);
  const std::size_t half = leaves.size() / 2;
  return pair(condition_tree_digest(leaves.first(half)),
              condition_tree_digest(leaves.subspan(half)));
}

// The root, paired with the path written as a list.
Digest merkle_part_digest(const LockMerkleProof& proof) {
  return pair(proof.root, digest_list_digest(proof.path));
}

// Leaves out the seed's output source; `seed_signature_digest` puts it in front of the same
// fields.
Digest seed_id_digest(const Arena& arena, const Seed& s) {
  return tup({s.lock_root, note_data_digest(arena, s.note_data), leaf(s.gift), s.parent_hash});
}

Digest seed_signature_digest(const Arena& arena, const Seed& s) {
  // The optional source follows the same unit rule as `bound_digest`: none is leaf 0, some is
  // pair(leaf 0, source).
  const Digest source = s.output_source ? pair(leaf(0), source_digest(*s.output_source)) : leaf(0);
  return tup(
      {source, s.lock_root, note_data_digest(arena, s.note_data), leaf(s.gift), s.parent_hash});
}

// Each entry hashes as its pubkey's noun hash paired with its signature's noun hash.
Digest v0_signatures_digest(const ZTree<V0SignatureEntry>& map) {
  return tree_digest(map, [](const V0SignatureEntry& e) {
    return pair(pubkey_hash(e.pubkey), signature_leaf(e.signature));
  });
}

Digest lock_v0_digest(const LockV0& lock) {
  return pair(leaf(lock.m), tree_digest(lock.pubkeys, pubkey_hash));
}

Digest timelock_v0_digest(const std::optional<TimelockV0>& t) {
  if (!t) return leaf(0);
  // Absolute comes before relative here, the reverse of the order used for a `kTim` primitive.
  return tup({leaf(0), range_digest(t->absolute), range_digest(t->relative)});
}

// Builds the path for leaf `index` of a complete tree over `leaves`; returns the subtree root.
Digest prove_in(std::span<const Digest> leaves, std::size_t index, std::vector<Digest>& path) {
  // Recursion ends at a single leaf, whose digest is its own subtree root. Siblings are pushed
  // after the recursive call returns, so `path` runs from the leaf's own sibling up toward the
  // root.
  if (leaves.size() == 1) return leaves[0];
  const std::size_t half = leaves.size() / 2;
  // Roots a half by pairing adjacent digests level by level until one remains.
  auto subtree = [](std::span<const Digest> part) {
    std::vector<Digest> level(part.begin(), part.end());
    while (level.size() > 1) {
      std::vector<Digest> up;
      for (std::size_t i = 0; i < level.size(); i += 2) up.push_back(pair(level[i], level[i + 1]));
      level = std::move(up);
    }
    return level[0];
  };
  // Two leaves with index 1: the sibling is leaves[0], the path becomes [leaves[0]] and the return
  // is pair(leaves[0], leaves[1]).
  if (index < half) {
    const Digest sibling = subtree(leaves.subspan(half));
    const Digest here = prove_in(leaves.first(half), index, path);
    path.push_back(sibling);
    return pair(here, sibling);
  }
  const Digest sibling = subtree(leaves.first(half));
  const Digest here = prove_in(leaves.subspan(half), index - half, path);
  path.push_back(sibling);
  return pair(sibling, here);
}

}  // namespace

// Equals pair(first, pair(last, leaf 0)), the two name halves as a list.
Digest name_digest(const Name& name) { return tup({name.first, name.last, leaf(0)}); }

Digest source_digest(const Source& source) {
  // A coinbase source hashes its flag as 0 and any other source as 1.
  return pair(source.hash, leaf(source.is_coinbase ? 0 : 1));
}

Digest pubkey_hash(const SchnorrPubkey& pubkey) {
  // The arena only holds the encoded pubkey and is dropped when the function returns.
  Arena arena;
  return noun_leaf(arena, encode(arena, pubkey));
}

Digest signature_leaf(const SchnorrSignature& signature) {
  Arena arena;
  return noun_leaf(arena, encode(arena, signature));
}

Digest note_data_digest(const Arena& arena, const NoteData& data) {
  // Each entry is its key atom's leaf paired with the value hashed as a value tree.
  return tree_digest(
      data, [&](const NoteDataEntry& e) { return pair(leaf(e.key), value_tree(arena, e.value)); });
}

Digest primitive_digest(const LockPrimitive& p) {
  switch (p.kind) {
    case PrimitiveKind::kPkh:
      // Each kind is its tag leaf paired with a body; pkh nests its threshold ahead of the hash
      // set.
      return pair(leaf(kTagPkh), pair(leaf(p.m), digest_set_digest(p.hashes)));
    case PrimitiveKind::kTim:
      return pair(leaf(kTagTim), pair(range_digest(p.relative), range_digest(p.absolute)));
    case PrimitiveKind::kHax:
      return pair(leaf(kTagHax), digest_set_digest(p.hashes));
    case PrimitiveKind::kBrn:
      break;
  }
  // Reached by `kBrn` and by any kind value the switch does not list; burn has an empty body, leaf
  // 0.
  return pair(leaf(kTagBrn), leaf(0));
}

Digest spend_condition_digest(const SpendCondition& condition) {
  std::vector<Digest> items;
  // Primitives keep their order, so reordering a condition changes its digest.
  for (const auto& p : condition) items.push_back(primitive_digest(p));
  return digest_list_digest(items);
}

Digest lock_root(const Lock& lock) {
  // With one condition the root is that condition's digest alone. With three it is pair(leaf 3,
  // pair(c0, pair(c1, c2))).
  if (lock.conditions.size() == 1) return spend_condition_digest(lock.conditions[0]);
  return pair(leaf(lock.conditions.size()), condition_tree_digest(lock.conditions));
}

// A fixed digest that takes the place of the tag and axis in a stub proof's digest.
const Digest& stub_proof_sentinel() {
  static const Digest sentinel{{1988594973584463658ULL, 8158631336633700141ULL,
                                2161567007650232260ULL, 460329990575991155ULL,
                                8368574252173164961ULL}};
  return sentinel;
}

Digest lock_proof_digest(const LockMerkleProof& proof) {
  const Digest condition = spend_condition_digest(proof.condition);
  // Full proofs commit to their axis; stub proofs commit to the sentinel and carry no axis.
  if (proof.full) {
    return tup({leaf(kTagFull), condition, leaf(proof.axis), merkle_part_digest(proof)});
  }
  return tup({condition, stub_proof_sentinel(), merkle_part_digest(proof)});
}

Digest witness_digest(const Arena& arena, const Witness& w) {
  // Signatures are keyed by pkh, and each value pairs the pubkey hash with the signature hash.
  const Digest signatures = tree_digest(w.signatures, [](const PkhSignatureEntry& e) {
    return pair(e.pkh, pair(pubkey_hash(e.pubkey), signature_leaf(e.signature)));
  });
  const Digest preimages = tree_digest(
      w.preimages, [&](const HaxEntry& e) { return pair(e.hash, value_tree(arena, e.preimage)); });
  // Fourth field is a constant leaf 0.
  return tup({lock_proof_digest(w.proof), signatures, preimages, leaf(0)});
}

Digest seeds_digest(const Arena& arena, const Seeds& seeds) {
  return tree_digest(seeds, [&](const Seed& s) { return seed_id_digest(arena, s); });
}

Digest spend_digest(const Arena& arena, const Spend& spend) {
  // Version 1 spends are tagged 1 and carry a witness; every other alternative is read as
  // `SpendV0` and tagged 0, with its signature map.
  if (const auto* v1 = std::get_if<SpendV1>(&spend)) {
    return pair(leaf(1), tup({witness_digest(arena, v1->witness), seeds_digest(arena, v1->seeds),
                              leaf(v1->fee)}));
  }
  const auto& v0 = std::get<SpendV0>(spend);
  return pair(leaf(0), tup({v0_signatures_digest(v0.signatures), seeds_digest(arena, v0.seeds),
                            leaf(v0.fee)}));
}

Digest spends_digest(const Arena& arena, const Spends& spends) {
  return tree_digest(spends, [&](const SpendEntry& e) {
    return pair(name_digest(e.name), spend_digest(arena, e.spend));
  });
}

Digest transaction_id(const Arena& arena, const Spends& spends) {
  // Prefixes the spends digest with leaf 1.
  return pair(leaf(1), spends_digest(arena, spends));
}

Digest note_hash(const Arena& arena, const NoteV1& note) {
  // Version 1 notes lead with leaf 1 and hash the note data. Version 0 notes lead with leaf 0
  // inside a separate header tuple.
  return tup({leaf(1), leaf(note.origin_page), name_digest(note.name),
              note_data_digest(arena, note.note_data), leaf(note.assets)});
}

Digest note_hash(const NoteV0& note) {
  return pair(tup({leaf(0), leaf(note.origin_page), timelock_v0_digest(note.timelock)}),
              tup({name_digest(note.name), lock_v0_digest(note.lock), source_digest(note.source),
                   leaf(note.assets)}));
}

Digest legacy_transaction_id(const RawTransactionV0& tx) {
  // Each input pairs its name with the pair of its spent note's v0 hash and its spend body.
  // Missing signatures hash as leaf 0.
  const Digest inputs = tree_digest(tx.inputs, [](const LegacyInput& in) {
    const auto& sp = in.spend;
    const Digest signatures =
        sp.signatures ? pair(leaf(0), v0_signatures_digest(*sp.signatures)) : leaf(0);
    const Digest seeds = tree_digest(sp.seeds, [](const SeedV0& s) {
      return tup({lock_v0_digest(s.recipient), timelock_v0_digest(s.timelock_intent), leaf(s.gift),
                  s.parent_hash});
    });
    return pair(name_digest(in.name),
                pair(note_hash(in.note), tup({signatures, seeds, leaf(sp.fee)})));
  });
  return tup({inputs, range_digest(tx.range), leaf(tx.total_fees)});
}

Digest signature_hash(const Arena& arena, const Seeds& seeds, uint64_t fee) {
  // Seeds hash with their output source included (`seed_signature_digest`), unlike `seeds_digest`,
  // and the fee is paired after the tree.
  const Digest tree =
      tree_digest(seeds, [&](const Seed& s) { return seed_signature_digest(arena, s); });
  return pair(tree, leaf(fee));
}

Digest signature_hash(const Arena& arena, const Spend& spend) {
  // Both spend versions sign only their seeds and fee.
  return std::visit([&](const auto& s) { return signature_hash(arena, s.seeds, s.fee); }, spend);
}

// The first half of a name that a lock authorizes: leaf 0 paired with the lock root.
Digest first_name(const Digest& lock_root) { return pair(leaf(0), lock_root); }

Digest last_name(const Source& source) { return tup({leaf(0), source_digest(source), leaf(0)}); }

// For one condition the proof has an empty path and axis 1, because the root is that condition's
// digest. Otherwise the path holds the sibling digests from the leaf upward, then leaf(n) as the
// sibling of the whole condition tree. The axis is 3n + index: n = 2, index 1 gives axis 7 and
// path [digest of condition 0, leaf 2].
Result<LockMerkleProof> build_lock_proof(const Lock& lock, std::size_t index) {
  const std::size_t n = lock.conditions.size();
  if (index >= n) return fail("invalid proof axis");
  LockMerkleProof proof;
  proof.full = true;
  proof.condition = lock.conditions[index];
  proof.root = lock_root(lock);
  if (n == 1) {
    proof.axis = 1;
    return proof;
  }
  std::vector<Digest> leaves;
  for (const auto& c : lock.conditions) leaves.push_back(spend_condition_digest(c));
  prove_in(leaves, index, proof.path);
  proof.path.push_back(leaf(n));
  proof.axis = 3 * n + index;
  return proof;
}

Status check_lock_proof(const LockMerkleProof& proof, const Digest& first) {
  // Stub proofs are accepted only at axis 1. Full proofs take any axis and leave it to the path
  // check.
  if (!proof.full && proof.axis != 1) return fail("invalid proof axis");
  // The root must reproduce the input's first name before the path is checked.
  if (first_name(proof.root) != first) return fail("lock proof does not authorize the input");
  if (!verify_merkle_path(spend_condition_digest(proof.condition), proof.axis, proof.root,
                          proof.path)) {
    return fail("invalid proof path");
  }
  return {};
}

}  // namespace quillory::chain
