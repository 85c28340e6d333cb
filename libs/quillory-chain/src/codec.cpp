/*
 * Converts the chain's data types to and from Arena nouns: names, sources, note data, keys,
 * signatures, lock primitives, locks, proofs, witnesses, seeds, spends, transactions and notes.
 * Decoders split right-nested tuples with tuple<N>, require atoms to be based (below the field
 * modulus p), and stop at the first failure. Sets and maps are read with read_ztree into a shape
 * plus decoded items; encode_tree rebuilds the noun from that same shape. The make_* builders
 * validate input, drop duplicate keys and compute a canonical shape. Version-0 structures can only
 * be decoded.
 */
#include "quillory/chain/codec.hpp"

#include <algorithm>
#include <bit>
#include <string>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::chain {
namespace {

// Shared by based() and by the public-key limb checks, whose bound is gl::kP.
constexpr const char* kUnbased = "noun contains an unbased atom";

// ---- reading helpers -------------------------------------------------------------------

// Splits a right-nested tuple of `count` elements (the last is the final tail).
template <std::size_t N>
Result<std::array<Noun, N>> tuple(const Arena& arena, Noun noun, const char* what) {
  // Takes N-1 heads, and the remaining tail becomes the last element whatever it is. For example,
  // N = 3 on [a b c d] gives a, b and [c d]. Fails only when a head is needed from an atom.
  std::array<Noun, N> out;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (!noun.is_cell()) return fail(std::string("malformed ") + what);
    out[i] = arena.head(noun);
    noun = arena.tail(noun);
  }
  out[N - 1] = noun;
  return out;
}

Result<uint64_t> based(const Arena& arena, Noun noun, const char* what) {
  // A cell is "malformed". An atom too large for u64, or one that is at least p, is reported as
  // unbased.
  if (!noun.is_atom()) return fail(std::string("malformed ") + what + ": expected an atom");
  auto value = arena.as_u64(noun);
  if (!value || !gl::based(*value)) return fail(kUnbased);
  return *value;
}

Result<bool> loobean(const Arena& arena, Noun noun, const char* what) {
  // Uses the loobean convention: 0 yields true, 1 yields false, and any other value or any cell is
  // rejected.
  auto value = arena.as_u64(noun);
  if (!noun.is_atom() || !value || *value > 1) {
    return fail(std::string("malformed ") + what + ": expected a flag");
  }
  return *value == 0;
}

// A unit: 0 for none, [0 value] for some.
Result<std::optional<Noun>> unit(const Arena& arena, Noun noun, const char* what) {
  // Atom 0 means none. A cell whose head is 0 means some(tail). Anything else is rejected.
  if (noun == Noun()) return std::optional<Noun>();
  if (!noun.is_cell() || arena.head(noun) != Noun()) {
    return fail(std::string("malformed ") + what + ": expected a unit");
  }
  return std::optional<Noun>(arena.tail(noun));
}

Result<Digest> digest_at(const Arena& arena, Noun noun) { return read_digest(arena, noun); }

template <class T, class DecodeNode>
Result<ZTree<T>> decode_tree(const Arena& arena, Noun noun, bool is_map, DecodeNode decode_node) {
  // Items are decoded in node order and the shape is kept unchanged. A failure in any node aborts
  // the whole tree.
  auto read = read_ztree(arena, noun, is_map);
  if (!read) return read.error();
  ZTree<T> tree;
  tree.shape = std::move(read->shape);
  tree.items.reserve(read->nodes.size());
  for (Noun node : read->nodes) {
    auto item = decode_node(node);
    if (!item) return item.error();
    tree.items.push_back(std::move(*item));
  }
  return tree;
}

template <class T, class EncodeNode>
Noun encode_tree(Arena& arena, const ZTree<T>& tree, EncodeNode encode_node) {
  // Expects one item per slot of tree.shape, in the order decode_tree produced them.
  std::vector<Noun> nodes;
  nodes.reserve(tree.items.size());
  for (const T& item : tree.items) nodes.push_back(encode_node(item));
  return shape_noun(arena, tree.shape, nodes);
}

// A canonical tree of items whose keys (element or map key) are given by `key_of`.
template <class T, class KeyOf>
Result<ZTree<T>> make_tree(Arena& arena, std::vector<T> items, KeyOf key_of, bool last_wins) {
  // distinct_keys returns the indices to keep, with last_wins choosing between duplicates. Kept
  // items are moved out of the input vector, and the shape is computed from the kept keys alone.
  std::vector<Noun> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(key_of(item));
  const auto kept = distinct_keys(arena, keys, last_wins);
  ZTree<T> tree;
  std::vector<Noun> kept_keys;
  for (std::size_t i : kept) {
    tree.items.push_back(std::move(items[i]));
    kept_keys.push_back(keys[i]);
  }
  auto shape = canonical_shape(arena, kept_keys);
  if (!shape) return shape.error();
  tree.shape = std::move(*shape);
  return tree;
}

Status check_based_value(const Arena& arena, Noun value) {
  // Every atom of an opaque value must be below p; the value-tree hash checks exactly that.
  auto digest = hash_value_tree(arena, value);
  if (!digest) return digest.error();
  return {};
}

Noun encode_range(Arena& arena, const TimelockRange& r) {
  // Each bound is a unit: none is 0 and some is [0 value]. For example, min 5 with no max encodes
  // as [[0 5] 0].
  auto bound = [&](const std::optional<uint64_t>& b) {
    return b ? arena.cell(Noun(), arena.atom(*b)) : Noun();
  };
  return arena.cell(bound(r.min), bound(r.max));
}

Result<TimelockRange> decode_range(const Arena& arena, Noun noun) {
  auto parts = tuple<2>(arena, noun, "timelock range");
  if (!parts) return parts.error();
  TimelockRange range;
  // Writing through the pointers lets one loop fill min, then max.
  std::optional<uint64_t>* bounds[2] = {&range.min, &range.max};
  for (int i = 0; i < 2; ++i) {
    auto u = unit(arena, (*parts)[i], "timelock bound");
    if (!u) return u.error();
    if (!*u) continue;
    auto value = based(arena, **u, "timelock bound");
    if (!value) return value.error();
    *bounds[i] = *value;
  }
  return range;
}

template <std::size_t N>
Noun encode_limbs(Arena& arena, const std::array<uint64_t, N>& limbs) {
  // Builds [l0 [l1 ... l(N-1)]], with the last limb as the final tail, so tuple<N> splits it back.
  Noun out = arena.atom(limbs[N - 1]);
  for (std::size_t i = N - 1; i-- > 0;) out = arena.cell(arena.atom(limbs[i]), out);
  return out;
}

template <std::size_t N>
Result<std::array<uint64_t, N>> decode_limbs(const Arena& arena, Noun noun, uint64_t bound,
                                             const char* what, const char* too_large) {
  auto parts = tuple<N>(arena, noun, what);
  if (!parts) return parts.error();
  std::array<uint64_t, N> limbs;
  for (std::size_t i = 0; i < N; ++i) {
    const Noun limb = (*parts)[i];
    auto value = arena.as_u64(limb);
    // The bound is exclusive. A non-atom limb is malformed, while an atom that does not fit in u64
    // or reaches the bound gets the caller's too_large message.
    if (!limb.is_atom()) return fail(std::string("malformed ") + what);
    if (!value || *value >= bound) return fail(too_large);
    limbs[i] = *value;
  }
  return limbs;
}

Noun encode_condition_tree(Arena& arena, std::span<const SpendCondition> leaves) {
  // Splits the leaves in halves into a balanced binary tree and expects at least one leaf. For
  // example, four leaves give [[c0 c1] [c2 c3]].
  if (leaves.size() == 1) return encode(arena, leaves[0]);
  const std::size_t half = leaves.size() / 2;
  return arena.cell(encode_condition_tree(arena, leaves.first(half)),
                    encode_condition_tree(arena, leaves.subspan(half)));
}

Status decode_condition_tree(const Arena& arena, Noun noun, unsigned depth,
                             std::vector<SpendCondition>& out) {
  // Every leaf must sit exactly `depth` levels down, and leaves are appended left to right. For
  // example, depth 2 expects [[a b] [c d]].
  if (depth == 0) {
    auto condition = decode_spend_condition(arena, noun);
    if (!condition) return condition.error();
    out.push_back(std::move(*condition));
    return {};
  }
  if (!noun.is_cell()) return fail("malformed lock: tree shorter than its tag");
  QUILLORY_TRY(decode_condition_tree(arena, arena.head(noun), depth - 1, out));
  return decode_condition_tree(arena, arena.tail(noun), depth - 1, out);
}

}  // namespace

// ---- encoders ----------------------------------------------------------------------------

Noun encode(Arena& arena, const Digest& digest) { return digest_noun(arena, digest); }

Noun encode(Arena& arena, const Name& name) {
  // A name is [first last 0].
  return arena.tuple({encode(arena, name.first), encode(arena, name.last), Noun()});
}

Noun encode(Arena& arena, const Source& source) {
  // Coinbase is written as 0, following the loobean convention that decode_source reads back.
  return arena.cell(encode(arena, source.hash), arena.atom(source.is_coinbase ? 0 : 1));
}

Noun encode(Arena& arena, const NoteData& data) {
  return encode_tree(
      arena, data, [&](const NoteDataEntry& e) { return arena.cell(arena.atom(e.key), e.value); });
}

Noun encode(Arena& arena, const SchnorrPubkey& pubkey) {
  return arena.tuple(
      {encode_limbs(arena, pubkey.x), encode_limbs(arena, pubkey.y), arena.atom(pubkey.inf)});
}

Noun encode(Arena& arena, const SchnorrSignature& signature) {
  return arena.cell(encode_limbs(arena, signature.chal), encode_limbs(arena, signature.sig));
}

Noun encode(Arena& arena, const LockPrimitive& p) {
  auto digest_set = [&](const ZTree<Digest>& set) {
    return encode_tree(arena, set, [&](const Digest& d) { return encode(arena, d); });
  };
  switch (p.kind) {
    case PrimitiveKind::kPkh:
      // The forms are [tag m set] for pkh, [tag relative absolute] for tim, and [tag set] for hax.
      return arena.tuple({arena.atom(kTagPkh), arena.atom(p.m), digest_set(p.hashes)});
    case PrimitiveKind::kTim:
      return arena.tuple(
          {arena.atom(kTagTim), encode_range(arena, p.relative), encode_range(arena, p.absolute)});
    case PrimitiveKind::kHax:
      return arena.cell(arena.atom(kTagHax), digest_set(p.hashes));
    case PrimitiveKind::kBrn:
      break;
  }
  // kBrn, and any kind value not handled by the switch, encodes as [tag 0].
  return arena.cell(arena.atom(kTagBrn), Noun());
}

Noun encode(Arena& arena, const SpendCondition& condition) {
  std::vector<Noun> items;
  for (const auto& p : condition) items.push_back(encode(arena, p));
  // A spend condition is a plain list of its primitives.
  return arena.list(items);
}

Noun encode(Arena& arena, const Lock& lock) {
  // A one-condition lock is written as its bare list. decode_lock tells the two forms apart
  // because that list starts with a primitive cell, while the tree form starts with the atom
  // count.
  if (lock.conditions.size() == 1) return encode(arena, lock.conditions[0]);
  return arena.cell(arena.atom(lock.conditions.size()),
                    encode_condition_tree(arena, lock.conditions));
}

Noun encode(Arena& arena, const LockMerkleProof& proof) {
  std::vector<Noun> path;
  for (const auto& d : proof.path) path.push_back(encode(arena, d));
  const Noun body = arena.tuple({encode(arena, proof.condition), arena.atom(proof.axis),
                                 encode(arena, proof.root), arena.list(path)});
  // The full form prefixes kTagFull to [condition axis root path].
  return proof.full ? arena.cell(arena.atom(kTagFull), body) : body;
}

Noun encode(Arena& arena, const Witness& w) {
  // Each signature node is [pkh [pubkey signature]], and the witness ends with a 0.
  const Noun signatures = encode_tree(arena, w.signatures, [&](const PkhSignatureEntry& e) {
    return arena.cell(encode(arena, e.pkh),
                      arena.cell(encode(arena, e.pubkey), encode(arena, e.signature)));
  });
  const Noun preimages = encode_tree(arena, w.preimages, [&](const HaxEntry& e) {
    return arena.cell(encode(arena, e.hash), e.preimage);
  });
  return arena.tuple({encode(arena, w.proof), signatures, preimages, Noun()});
}

Noun encode(Arena& arena, const Seed& seed) {
  // The output source is a unit: 0 when absent, [0 source] when present.
  const Noun source =
      seed.output_source ? arena.cell(Noun(), encode(arena, *seed.output_source)) : Noun();
  return arena.tuple({source, encode(arena, seed.lock_root), encode(arena, seed.note_data),
                      arena.atom(seed.gift), encode(arena, seed.parent_hash)});
}

Noun encode(Arena& arena, const Seeds& seeds) {
  return encode_tree(arena, seeds, [&](const Seed& s) { return encode(arena, s); });
}

Noun encode(Arena& arena, const Spend& spend) {
  // Version 1 is [1 witness seeds fee]. Version 0 is [0 signatures seeds fee], with a map keyed by
  // public key.
  if (const auto* v1 = std::get_if<SpendV1>(&spend)) {
    return arena.tuple(
        {arena.atom(1), encode(arena, v1->witness), encode(arena, v1->seeds), arena.atom(v1->fee)});
  }
  const auto& v0 = std::get<SpendV0>(spend);
  const Noun signatures = encode_tree(arena, v0.signatures, [&](const V0SignatureEntry& e) {
    return arena.cell(encode(arena, e.pubkey), encode(arena, e.signature));
  });
  return arena.tuple({Noun(), signatures, encode(arena, v0.seeds), arena.atom(v0.fee)});
}

Noun encode(Arena& arena, const Spends& spends) {
  return encode_tree(arena, spends, [&](const SpendEntry& e) {
    return arena.cell(encode(arena, e.name), encode(arena, e.spend));
  });
}

Noun encode(Arena& arena, const RawTransactionV1& tx) {
  // Encodes a version-1 raw transaction as [1 id spends].
  return arena.tuple({arena.atom(1), encode(arena, tx.id), encode(arena, tx.spends)});
}

Noun encode(Arena& arena, const WalletTransaction& tx) {
  // Encodes a wallet transaction as [cord spends], with the name stored as a cord.
  return arena.cell(arena.cord(tx.name), encode(arena, tx.spends));
}

Noun encode(Arena& arena, const NoteV1& note) {
  // Encodes a note as [1 origin_page name note_data assets].
  return arena.tuple({arena.atom(1), arena.atom(note.origin_page), encode(arena, note.name),
                      encode(arena, note.note_data), arena.atom(note.assets)});
}

// ---- decoders ----------------------------------------------------------------------------

Result<Name> decode_name(const Arena& arena, Noun noun) {
  auto parts = tuple<3>(arena, noun, "note name");
  if (!parts) return parts.error();
  // The third element must be exactly atom 0.
  if ((*parts)[2] != Noun()) return fail("malformed note name: expected a terminating 0");
  auto first = digest_at(arena, (*parts)[0]);
  if (!first) return first.error();
  auto last = digest_at(arena, (*parts)[1]);
  if (!last) return last.error();
  return Name{*first, *last};
}

Result<Source> decode_source(const Arena& arena, Noun noun) {
  auto parts = tuple<2>(arena, noun, "source");
  if (!parts) return parts.error();
  auto hash = digest_at(arena, (*parts)[0]);
  if (!hash) return hash.error();
  auto coinbase = loobean(arena, (*parts)[1], "source");
  if (!coinbase) return coinbase.error();
  return Source{*hash, *coinbase};
}

Result<NoteData> decode_note_data(const Arena& arena, Noun noun) {
  return decode_tree<NoteDataEntry>(arena, noun, true, [&](Noun node) -> Result<NoteDataEntry> {
    // Keys must be based atoms, and every atom of the value must be based. The value is kept as
    // the arena noun itself.
    const Noun key = arena.head(node);
    auto value = arena.as_u64(key);
    if (!key.is_atom() || !value || !gl::based(*value)) return fail("note-data key is not based");
    QUILLORY_TRY(check_based_value(arena, arena.tail(node)));
    return NoteDataEntry{*value, arena.tail(node)};
  });
}

Result<SchnorrPubkey> decode_pubkey(const Arena& arena, Noun noun) {
  auto parts = tuple<3>(arena, noun, "public key");
  if (!parts) return parts.error();
  SchnorrPubkey pk;
  // Limbs must be below p. The flag must be 0 or 1. Curve membership is not checked here.
  auto x = decode_limbs<6>(arena, (*parts)[0], gl::kP, "public key", kUnbased);
  if (!x) return x.error();
  auto y = decode_limbs<6>(arena, (*parts)[1], gl::kP, "public key", kUnbased);
  if (!y) return y.error();
  auto inf = arena.as_u64((*parts)[2]);
  if (!(*parts)[2].is_atom() || !inf || *inf > 1) return fail("malformed public key flag");
  pk.x = *x;
  pk.y = *y;
  pk.inf = *inf;
  return pk;
}

Result<SchnorrSignature> decode_signature(const Arena& arena, Noun noun) {
  // Each of the sixteen limbs, eight for the challenge and eight for the response, must fit in 32
  // bits.
  constexpr const char* kLimb = "signature limb does not fit in 32 bits";
  constexpr uint64_t kBound = uint64_t{1} << 32;
  if (!noun.is_cell()) return fail("malformed signature");
  auto chal = decode_limbs<8>(arena, arena.head(noun), kBound, "signature", kLimb);
  if (!chal) return chal.error();
  auto sig = decode_limbs<8>(arena, arena.tail(noun), kBound, "signature", kLimb);
  if (!sig) return sig.error();
  return SchnorrSignature{*chal, *sig};
}

Result<LockPrimitive> decode_primitive(const Arena& arena, Noun noun) {
  constexpr const char* kMismatch = "lock primitive header disagrees with body";
  if (!noun.is_cell()) return fail("invalid lock primitive tag");
  // A head that is not a u64 atom leaves tag empty, matches no case and ends as an invalid tag.
  const auto tag = arena.as_u64(arena.head(noun));
  const Noun body = arena.tail(noun);
  auto digest_set = [&](Noun set) {
    return decode_tree<Digest>(arena, set, false, [&](Noun n) { return digest_at(arena, n); });
  };
  LockPrimitive p;
  if (tag == kTagPkh) {
    p.kind = PrimitiveKind::kPkh;
    if (!body.is_cell()) return fail(kMismatch);
    auto m = based(arena, arena.head(body), "pkh threshold");
    if (!m) return m.error();
    auto set = digest_set(arena.tail(body));
    if (!set) return set.error();
    p.m = *m;
    p.hashes = std::move(*set);
  } else if (tag == kTagTim) {
    p.kind = PrimitiveKind::kTim;
    if (!body.is_cell()) return fail(kMismatch);
    auto rel = decode_range(arena, arena.head(body));
    if (!rel) return rel.error();
    auto abs = decode_range(arena, arena.tail(body));
    if (!abs) return abs.error();
    p.relative = *rel;
    p.absolute = *abs;
  } else if (tag == kTagHax) {
    p.kind = PrimitiveKind::kHax;
    // The hax body is the digest set itself, with no threshold.
    auto set = digest_set(body);
    if (!set) return set.error();
    p.hashes = std::move(*set);
  } else if (tag == kTagBrn) {
    // Burn carries no payload, so its body must be exactly atom 0.
    if (body != Noun()) return fail("burn payload must be zero");
    p.kind = PrimitiveKind::kBrn;
  } else {
    return fail("invalid lock primitive tag");
  }
  return p;
}

Result<SpendCondition> decode_spend_condition(const Arena& arena, Noun noun) {
  auto items = read_list(arena, noun);
  if (!items) return fail("malformed spend condition: expected a list of primitives");
  SpendCondition condition;
  for (Noun item : *items) {
    auto p = decode_primitive(arena, item);
    if (!p) return p.error();
    condition.push_back(std::move(*p));
  }
  return condition;
}

Result<Lock> decode_lock(const Arena& arena, Noun noun) {
  if (!noun.is_cell()) return fail("malformed lock");
  const Noun head = arena.head(noun);
  Lock lock;
  // A head cell means the lock is a bare one-condition list.
  if (head.is_cell()) {
    auto condition = decode_spend_condition(arena, noun);
    if (!condition) return condition.error();
    lock.conditions.push_back(std::move(*condition));
    return lock;
  }
  const auto tag = arena.as_u64(head);
  // Only the tree sizes 2, 4, 8 and 16 are accepted. A missing tag fails this test too, which
  // makes the dereference below valid.
  if (tag != 2 && tag != 4 && tag != 8 && tag != 16) return fail("malformed lock: invalid tag");
  // Tree depth is the exponent of the count: 2 gives 1, 8 gives 3, and 16 gives 4.
  const auto depth = static_cast<unsigned>(std::countr_zero(*tag));
  QUILLORY_TRY(decode_condition_tree(arena, arena.tail(noun), depth, lock.conditions));
  return lock;
}

Result<LockMerkleProof> decode_lock_proof(const Arena& arena, Noun noun) {
  if (!noun.is_cell()) return fail("malformed lock proof");
  LockMerkleProof proof;
  // An atom head marks the full form. Otherwise the head is the condition list itself.
  proof.full = arena.head(noun).is_atom();
  if (proof.full) {
    if (arena.as_u64(arena.head(noun)) != kTagFull) return fail("full proof tag must be %full");
    noun = arena.tail(noun);
  }
  auto parts = tuple<4>(arena, noun, "lock proof");
  if (!parts) return parts.error();
  auto condition = decode_spend_condition(arena, (*parts)[0]);
  if (!condition) return condition.error();
  auto axis = based(arena, (*parts)[1], "proof axis");
  if (!axis) return axis.error();
  auto root = digest_at(arena, (*parts)[2]);
  if (!root) return root.error();
  auto path = read_list(arena, (*parts)[3]);
  if (!path) return fail("malformed lock proof: path is not a list");
  for (Noun d : *path) {
    auto digest = digest_at(arena, d);
    if (!digest) return digest.error();
    proof.path.push_back(*digest);
  }
  proof.condition = std::move(*condition);
  proof.axis = *axis;
  proof.root = *root;
  return proof;
}

Result<Witness> decode_witness(const Arena& arena, Noun noun) {
  auto parts = tuple<4>(arena, noun, "witness");
  if (!parts) return parts.error();
  // The fourth element must be atom 0.
  if ((*parts)[3] != Noun()) return fail("witness tim must be 0 (~)");
  auto proof = decode_lock_proof(arena, (*parts)[0]);
  if (!proof) return proof.error();
  auto signatures = decode_tree<PkhSignatureEntry>(
      arena, (*parts)[1], true, [&](Noun node) -> Result<PkhSignatureEntry> {
        auto pkh = digest_at(arena, arena.head(node));
        if (!pkh) return pkh.error();
        const Noun value = arena.tail(node);
        if (!value.is_cell()) return fail("malformed signature entry");
        auto pk = decode_pubkey(arena, arena.head(value));
        if (!pk) return pk.error();
        auto sig = decode_signature(arena, arena.tail(value));
        if (!sig) return sig.error();
        return PkhSignatureEntry{*pkh, *pk, *sig};
      });
  if (!signatures) return signatures.error();
  auto preimages =
      decode_tree<HaxEntry>(arena, (*parts)[2], true, [&](Noun node) -> Result<HaxEntry> {
        auto hash = digest_at(arena, arena.head(node));
        if (!hash) return hash.error();
        QUILLORY_TRY(check_based_value(arena, arena.tail(node)));
        return HaxEntry{*hash, arena.tail(node)};
      });
  if (!preimages) return preimages.error();
  return Witness{std::move(*proof), std::move(*signatures), std::move(*preimages)};
}

namespace {

// A seed's output source: a unit, empty for ordinary outputs.
Result<std::optional<Source>> decode_output_source(const Arena& arena, Noun noun) {
  auto source = unit(arena, noun, "output source");
  // An absent unit gives an empty optional; a present one must hold a valid source.
  if (!source) return source.error();
  if (!*source) return std::optional<Source>();
  auto decoded = decode_source(arena, **source);
  if (!decoded) return decoded.error();
  return std::optional<Source>(*decoded);
}

}  // namespace

Result<Seed> decode_seed(const Arena& arena, Noun noun) {
  auto parts = tuple<5>(arena, noun, "seed");
  if (!parts) return parts.error();
  Seed seed;
  auto source = decode_output_source(arena, (*parts)[0]);
  if (!source) return source.error();
  seed.output_source = *source;
  auto lock_root = digest_at(arena, (*parts)[1]);
  if (!lock_root) return lock_root.error();
  auto data = decode_note_data(arena, (*parts)[2]);
  if (!data) return data.error();
  auto gift = based(arena, (*parts)[3], "gift");
  if (!gift) return gift.error();
  auto parent = digest_at(arena, (*parts)[4]);
  if (!parent) return parent.error();
  seed.lock_root = *lock_root;
  seed.note_data = std::move(*data);
  seed.gift = *gift;
  seed.parent_hash = *parent;
  return seed;
}

Result<Seeds> decode_seeds(const Arena& arena, Noun noun) {
  auto seeds = decode_tree<Seed>(arena, noun, false, [&](Noun n) { return decode_seed(arena, n); });
  // Parsing succeeds on an empty set, but an empty seed set is rejected here.
  if (seeds && seeds->empty()) return fail("a spend must have at least one seed");
  return seeds;
}

Result<Spend> decode_spend(const Arena& arena, Noun noun) {
  auto parts = tuple<4>(arena, noun, "spend");
  if (!parts) return parts.error();
  const auto version = arena.as_u64((*parts)[0]);
  // Only versions 0 and 1 exist. Seeds and fee are decoded before the version-specific second
  // field.
  if (!(*parts)[0].is_atom() || !version || *version > 1) return fail("invalid spend version");
  auto seeds = decode_seeds(arena, (*parts)[2]);
  if (!seeds) return seeds.error();
  auto fee = based(arena, (*parts)[3], "fee");
  if (!fee) return fee.error();
  if (*version == 1) {
    auto witness = decode_witness(arena, (*parts)[1]);
    if (!witness) return witness.error();
    return Spend(SpendV1{std::move(*witness), std::move(*seeds), *fee});
  }
  // In version 0 the second field is a map from public key to signature.
  auto signatures = decode_tree<V0SignatureEntry>(
      arena, (*parts)[1], true, [&](Noun node) -> Result<V0SignatureEntry> {
        auto pk = decode_pubkey(arena, arena.head(node));
        if (!pk) return pk.error();
        auto sig = decode_signature(arena, arena.tail(node));
        if (!sig) return sig.error();
        return V0SignatureEntry{*pk, *sig};
      });
  if (!signatures) return signatures.error();
  return Spend(SpendV0{std::move(*signatures), std::move(*seeds), *fee});
}

Result<Spends> decode_spends(const Arena& arena, Noun noun) {
  auto spends = decode_tree<SpendEntry>(arena, noun, true, [&](Noun node) -> Result<SpendEntry> {
    auto name = decode_name(arena, arena.head(node));
    // Any name-decoding error is replaced with one generic message.
    if (!name) return fail("invalid input note name");
    auto spend = decode_spend(arena, arena.tail(node));
    if (!spend) return spend.error();
    return SpendEntry{*name, std::move(*spend)};
  });
  // An empty spends map is rejected, as an empty seed set is.
  if (spends && spends->empty()) return fail("a transaction must have at least one spend");
  return spends;
}

Result<RawTransactionV1> decode_raw_tx_v1(const Arena& arena, Noun noun) {
  auto parts = tuple<3>(arena, noun, "raw transaction");
  if (!parts) return parts.error();
  // The version must be exactly atom 1.
  if (arena.as_u64((*parts)[0]) != 1 || !(*parts)[0].is_atom()) {
    return fail("invalid raw transaction version or ID");
  }
  auto id = digest_at(arena, (*parts)[1]);
  if (!id) return fail("invalid raw transaction version or ID");
  auto spends = decode_spends(arena, (*parts)[2]);
  if (!spends) return spends.error();
  return RawTransactionV1{*id, std::move(*spends)};
}

Result<WalletTransaction> decode_wallet_tx(const Arena& arena, Noun noun) {
  if (!noun.is_cell() || !arena.head(noun).is_atom()) {
    return fail("unsupported wallet transaction version");
  }
  const auto bytes = arena.bytes(arena.head(noun));
  std::string name(bytes.begin(), bytes.end());
  // The cord must decode as base58. The decoded value only serves as a check, and the original
  // string is what gets stored.
  auto id = from_b58(name);
  if (!id) return fail("unsupported wallet transaction version");
  auto spends = decode_spends(arena, arena.tail(noun));
  if (!spends) return spends.error();
  return WalletTransaction{std::move(name), std::move(*spends)};
}

Result<NoteV1> decode_note_v1(const Arena& arena, Noun noun) {
  auto parts = tuple<5>(arena, noun, "note");
  if (!parts) return parts.error();
  // The version must be exactly atom 1.
  if (!(*parts)[0].is_atom() || arena.as_u64((*parts)[0]) != 1) {
    return fail("unsupported note version");
  }
  auto page = based(arena, (*parts)[1], "origin page");
  if (!page) return page.error();
  auto name = decode_name(arena, (*parts)[2]);
  if (!name) return name.error();
  auto data = decode_note_data(arena, (*parts)[3]);
  if (!data) return data.error();
  auto assets = based(arena, (*parts)[4], "assets");
  if (!assets) return assets.error();
  return NoteV1{*page, *name, std::move(*data), *assets};
}

// ---- version 0 ---------------------------------------------------------------------------

namespace {

Result<std::optional<TimelockV0>> decode_timelock_v0(const Arena& arena, Noun noun) {
  // A present timelock is [absolute relative], the reverse of the tim primitive's [relative
  // absolute] order.
  auto u = unit(arena, noun, "timelock");
  if (!u) return u.error();
  if (!*u) return std::optional<TimelockV0>();
  if (!(*u)->is_cell()) return fail("malformed timelock");
  auto abs = decode_range(arena, arena.head(**u));
  if (!abs) return abs.error();
  auto rel = decode_range(arena, arena.tail(**u));
  if (!rel) return rel.error();
  return std::optional<TimelockV0>(TimelockV0{*abs, *rel});
}

Result<LockV0> decode_lock_v0(const Arena& arena, Noun noun) {
  if (!noun.is_cell()) return fail("malformed version-0 lock");
  // A version-0 lock is [m key-set], a threshold over a set of public keys.
  auto m = based(arena, arena.head(noun), "version-0 lock");
  if (!m) return m.error();
  auto keys = decode_tree<SchnorrPubkey>(arena, arena.tail(noun), false,
                                         [&](Noun n) { return decode_pubkey(arena, n); });
  if (!keys) return keys.error();
  return LockV0{*m, std::move(*keys)};
}

Result<SeedV0> decode_seed_v0(const Arena& arena, Noun noun) {
  auto parts = tuple<5>(arena, noun, "version-0 seed");
  if (!parts) return parts.error();
  SeedV0 seed;
  auto source = decode_output_source(arena, (*parts)[0]);
  if (!source) return source.error();
  seed.output_source = *source;
  auto recipient = decode_lock_v0(arena, (*parts)[1]);
  if (!recipient) return recipient.error();
  auto intent = decode_timelock_v0(arena, (*parts)[2]);
  if (!intent) return intent.error();
  auto gift = based(arena, (*parts)[3], "gift");
  if (!gift) return gift.error();
  auto parent = digest_at(arena, (*parts)[4]);
  if (!parent) return parent.error();
  seed.recipient = std::move(*recipient);
  seed.timelock_intent = *intent;
  seed.gift = *gift;
  seed.parent_hash = *parent;
  return seed;
}

Result<LegacySpend> decode_legacy_spend(const Arena& arena, Noun noun) {
  auto parts = tuple<3>(arena, noun, "version-0 spend");
  if (!parts) return parts.error();
  LegacySpend spend;
  // Signatures are a unit. When absent, spend.signatures keeps its default value.
  auto signatures = unit(arena, (*parts)[0], "signature");
  if (!signatures) return signatures.error();
  if (*signatures) {
    auto map = decode_tree<V0SignatureEntry>(arena, **signatures, true,
                                             [&](Noun node) -> Result<V0SignatureEntry> {
                                               auto pk = decode_pubkey(arena, arena.head(node));
                                               if (!pk) return pk.error();
                                               auto sig = decode_signature(arena, arena.tail(node));
                                               if (!sig) return sig.error();
                                               return V0SignatureEntry{*pk, *sig};
                                             });
    if (!map) return map.error();
    spend.signatures = std::move(*map);
  }
  auto seeds = decode_tree<SeedV0>(arena, (*parts)[1], false,
                                   [&](Noun n) { return decode_seed_v0(arena, n); });
  if (!seeds) return seeds.error();
  auto fee = based(arena, (*parts)[2], "fee");
  if (!fee) return fee.error();
  spend.seeds = std::move(*seeds);
  spend.fee = *fee;
  return spend;
}

}  // namespace

Result<NoteV0> decode_note_v0(const Arena& arena, Noun noun) {
  auto parts = tuple<5>(arena, noun, "version-0 note");
  if (!parts) return parts.error();
  // The head is [0 origin_page timelock], and its first element must be atom 0.
  auto head = tuple<3>(arena, (*parts)[0], "version-0 note head");
  if (!head) return head.error();
  if (!(*head)[0].is_atom() || (*head)[0] != Noun()) return fail("unsupported note version");
  NoteV0 note;
  auto page = based(arena, (*head)[1], "origin page");
  if (!page) return page.error();
  auto timelock = decode_timelock_v0(arena, (*head)[2]);
  if (!timelock) return timelock.error();
  auto name = decode_name(arena, (*parts)[1]);
  if (!name) return name.error();
  auto lock = decode_lock_v0(arena, (*parts)[2]);
  if (!lock) return lock.error();
  auto source = decode_source(arena, (*parts)[3]);
  if (!source) return source.error();
  auto assets = based(arena, (*parts)[4], "assets");
  if (!assets) return assets.error();
  note.origin_page = *page;
  note.timelock = *timelock;
  note.name = *name;
  note.lock = std::move(*lock);
  note.source = *source;
  note.assets = *assets;
  return note;
}

Result<RawTransactionV0> decode_raw_tx_v0(const Arena& arena, Noun noun) {
  auto parts = tuple<4>(arena, noun, "version-0 raw transaction");
  if (!parts) return parts.error();
  auto id = digest_at(arena, (*parts)[0]);
  if (!id) return fail("invalid raw transaction version or ID");
  auto inputs =
      decode_tree<LegacyInput>(arena, (*parts)[1], true, [&](Noun node) -> Result<LegacyInput> {
        auto name = decode_name(arena, arena.head(node));
        if (!name) return fail("invalid input note name");
        const Noun input = arena.tail(node);
        if (!input.is_cell()) return fail("malformed version-0 input");
        auto note = decode_note_v0(arena, arena.head(input));
        if (!note) return note.error();
        auto spend = decode_legacy_spend(arena, arena.tail(input));
        if (!spend) return spend.error();
        return LegacyInput{*name, std::move(*note), std::move(*spend)};
      });
  if (!inputs) return inputs.error();
  // The third field is a single timelock range, decoded like the others.
  auto range = decode_range(arena, (*parts)[2]);
  if (!range) return range.error();
  auto fees = based(arena, (*parts)[3], "total fees");
  if (!fees) return fees.error();
  return RawTransactionV0{*id, std::move(*inputs), *range, *fees};
}

// ---- builders ----------------------------------------------------------------------------

Result<ZTree<Digest>> make_digest_set(Arena& arena, std::vector<Digest> digests) {
  // Any digest limb at or above p rejects the whole set before any duplicates are removed.
  for (const auto& d : digests) {
    if (!std::all_of(d.limbs.begin(), d.limbs.end(), gl::based)) {
      return fail("hash exceeds field size");
    }
  }
  return make_tree(
      arena, std::move(digests), [&](const Digest& d) { return encode(arena, d); }, false);
}

Result<NoteData> make_note_data(Arena& arena, std::vector<NoteDataEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Key 0 is rejected. A repeated key is allowed only when its values are equal nouns, so
    // keeping the last one loses nothing.
    if (entries[i].key == 0) return fail("empty note-data key");
    if (!gl::based(entries[i].key)) return fail("note-data key is not based");
    QUILLORY_TRY(check_based_value(arena, entries[i].value));
    // Compares each entry with all earlier ones, which is quadratic in the number of entries.
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].key == entries[i].key && !arena.equal(entries[j].value, entries[i].value)) {
        return fail("conflicting note-data values");
      }
    }
  }
  return make_tree(
      arena, std::move(entries), [&](const NoteDataEntry& e) { return arena.atom(e.key); }, true);
}

Result<Seeds> make_seeds(Arena& arena, std::vector<Seed> seeds) {
  // The key is the whole encoded seed, so only identical seeds collapse into one.
  return make_tree(
      arena, std::move(seeds), [&](const Seed& s) { return encode(arena, s); }, false);
}

Result<ZTree<PkhSignatureEntry>> make_pkh_signatures(Arena& arena,
                                                     std::vector<PkhSignatureEntry> entries) {
  // Keyed by pkh; with duplicates, the later entry is kept.
  return make_tree(
      arena, std::move(entries), [&](const PkhSignatureEntry& e) { return encode(arena, e.pkh); },
      true);
}

Result<ZTree<HaxEntry>> make_preimages(Arena& arena, std::vector<HaxEntry> entries) {
  // Every preimage must be made of based atoms. Entries are keyed by hash, and the later duplicate
  // is kept.
  for (const auto& e : entries) QUILLORY_TRY(check_based_value(arena, e.preimage));
  return make_tree(
      arena, std::move(entries), [&](const HaxEntry& e) { return encode(arena, e.hash); }, true);
}

Result<Spends> make_spends(Arena& arena, std::vector<SpendEntry> entries) {
  // Keyed by note name; with duplicates, the later spend is kept.
  return make_tree(
      arena, std::move(entries), [&](const SpendEntry& e) { return encode(arena, e.name); }, true);
}

// A single burn primitive with threshold 0 and empty sets and ranges.
SpendCondition filler_condition() { return {LockPrimitive{PrimitiveKind::kBrn, 0, {}, {}, {}}}; }

Result<Lock> make_lock(std::vector<SpendCondition> conditions) {
  const std::size_t n = conditions.size();
  if (n == 0 || n > 16) {
    return fail("a lock requires 1 through 16 conditions, got " + std::to_string(n));
  }
  // Pads up to the next power of two so the count is a tree size that decode_lock accepts. For
  // example, 5 conditions become 8 with three fillers, and 1 condition stays 1 and encodes bare.
  const std::size_t padded = std::bit_ceil(n);
  while (conditions.size() < padded) conditions.push_back(filler_condition());
  return Lock{std::move(conditions)};
}

Result<Lock> decode_lock_data(const Arena& arena, Noun value) {
  if (!value.is_cell()) return fail("malformed lock data");
  // Lock data is [0 lock], and the head must be 0.
  if (arena.head(value) != Noun()) return fail("unsupported lock-data version");
  return decode_lock(arena, arena.tail(value));
}

Noun encode_lock_data(Arena& arena, const Lock& lock) {
  // Produces the [0 lock] layout that decode_lock_data reads.
  return arena.cell(Noun(), encode(arena, lock));
}

}  // namespace quillory::chain
