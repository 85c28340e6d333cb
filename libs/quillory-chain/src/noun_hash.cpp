/*
 * Turns nouns into Digests in three ways: hash_noun feeds one sponge a transcript of the whole
 * tree, hash_value_tree hashes each leaf and combines pairs upward, and hash_hashable follows a
 * tagged description that mixes both. Atoms must fit one word and pass gl::based. hash_noun and
 * hash_value_tree refuse trees beyond kWordCountBudget. digest_noun and read_digest convert a
 * Digest to and from a five-atom tuple.
 */
#include "quillory/chain/noun_hash.hpp"

#include <array>
#include <vector>

#include "quillory/chain/goldilocks.hpp"

namespace quillory::chain {
namespace {

constexpr const char* kUnbased = "noun contains an unbased atom";
constexpr const char* kOverBudget = "noun word count exceeds traversal budget";

// Multi-word atoms and cells make as_u64 empty and fail the same way as values gl::based rejects.
Result<uint64_t> based_atom(const Arena& arena, Noun atom) {
  auto value = arena.as_u64(atom);
  if (!value || !gl::based(*value)) return fail(kUnbased);
  return *value;
}

}  // namespace

Result<Digest> hash_noun(const Arena& arena, Noun noun) {
  std::vector<uint64_t> leaves;
  std::vector<uint8_t> dyck;
  // Each entry is a noun to walk, or (for kSeparator) the 1 written between a head and tail.
  struct Step {
    Noun noun;
    bool separator;
  };
  // Transcript: leaf count, leaves left to right, then the shape as 0 per cell and 1 between head
  // and tail. Example: [[1 2] 3] gives leaves {1, 2, 3} and shape {0, 0, 1, 1}.
  std::vector<Step> stack{{noun, false}};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.separator) {
      dyck.push_back(1);
      continue;
    }
    if (step.noun.is_atom()) {
      auto value = based_atom(arena, step.noun);
      if (!value) return value.error();
      // Back-references can make a short jam stand for an enormous tree.
      if (leaves.size() >= kWordCountBudget) return fail(kOverBudget);
      leaves.push_back(*value);
      continue;
    }
    dyck.push_back(0);
    stack.push_back({arena.tail(step.noun), false});
    stack.push_back({Noun(), true});
    stack.push_back({arena.head(step.noun), false});
  }
  VarlenSponge sponge;
  sponge.absorb(leaves.size());
  sponge.absorb(leaves);
  for (uint8_t bit : dyck) sponge.absorb(bit);
  return sponge.finish();
}

namespace {

Digest atom_digest(uint64_t atom) {
  // The same transcript hash_noun builds for a lone atom: a leaf count of 1, then the atom, with
  // no shape entries.
  const uint64_t transcript[2] = {1, atom};
  return hash_varlen(transcript);
}

}  // namespace

Digest hash_atom(uint64_t atom) {
  // Small atoms (empty subtrees, list ends, flags, counts) recur in every structure, and each
  // digest costs a permutation: they are computed once.
  static const auto kSmall = [] {
    std::array<Digest, 64> table;
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = atom_digest(i);
    return table;
  }();
  // The table is built on the first call; C++ makes that initialization happen once even with
  // concurrent callers.
  return atom < kSmall.size() ? kSmall[static_cast<std::size_t>(atom)] : atom_digest(atom);
}

Result<Digest> hash_value_tree(const Arena& arena, Noun value) {
  // Post-order walk with an explicit stack: children's digests are combined on the way up.
  struct Frame {
    Noun noun;
    bool expanded;
  };
  // Every leaf costs a permutation: refuse an oversized tree before hashing any of it.
  auto words = word_count(arena, value);
  if (!words) return words.error();
  std::vector<Frame> stack{{value, false}};
  std::vector<Digest> digests;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.noun.is_atom()) {
      auto atom = based_atom(arena, frame.noun);
      if (!atom) return atom.error();
      digests.push_back(hash_atom(*atom));
      stack.pop_back();
      continue;
    }
    if (!frame.expanded) {
      // The reference into stack is used only before the pushes below, because push_back may
      // reallocate; the cell is copied out for that reason.
      frame.expanded = true;
      const Noun cell = frame.noun;
      stack.push_back({arena.tail(cell), false});
      stack.push_back({arena.head(cell), false});
      continue;
    }
    const Digest right = digests.back();
    digests.pop_back();
    // The left digest is below the right one, since the head finishes first; their pair hash
    // replaces the left slot.
    digests.back() = hash_pair(digests.back(), right);
    stack.pop_back();
  }
  return digests.back();
}

Noun digest_noun(Arena& arena, const Digest& digest) {
  const auto& l = digest.limbs;
  // Right-nested with no null end: [l0 [l1 [l2 [l3 l4]]]], which read_digest expects.
  return arena.tuple(
      {arena.atom(l[0]), arena.atom(l[1]), arena.atom(l[2]), arena.atom(l[3]), arena.atom(l[4])});
}

Result<Digest> read_digest(const Arena& arena, Noun noun) {
  Digest digest;
  for (int i = 0; i < 5; ++i) {
    Noun limb = noun;
    if (i < 4) {
      if (!noun.is_cell()) return fail("expected a digest of five atoms");
      limb = arena.head(noun);
      noun = arena.tail(noun);
    }
    auto value = arena.as_u64(limb);
    // A cell limb gives the shape error and an atom over one word or rejected by gl::based gives
    // the field-size error.
    if (!limb.is_atom()) return fail("expected a digest of five atoms");
    if (!value || !gl::based(*value)) return fail("hash exceeds field size");
    digest.limbs[i] = *value;
  }
  return digest;
}

Result<Digest> hash_hashable(const Arena& arena, Noun hashable) {
  if (!hashable.is_cell()) return fail("a hashable must be a cell");
  const Noun head = arena.head(hashable);
  const Noun body = arena.tail(hashable);
  // A cell head means a pair of hashables, each hashed on its own and then joined by hash_pair.
  if (head.is_cell()) {
    auto left = hash_hashable(arena, head);
    if (!left) return left;
    auto right = hash_hashable(arena, body);
    if (!right) return right;
    return hash_pair(*left, *right);
  }
  const auto tag = arena.as_u64(head);
  // A head over one word gives no tag and matches none of the tags, so it reaches the unknown-node
  // error.
  if (tag == kTagLeaf) return hash_noun(arena, body);
  if (tag == kTagHash) return read_digest(arena, body);
  if (tag == kTagList) {
    auto items = read_list(arena, body);
    if (!items) return items.error();
    std::vector<Digest> digests;
    for (Noun item : *items) {
      auto d = hash_hashable(arena, item);
      if (!d) return d;
      digests.push_back(*d);
    }
    return hash_digest_list(digests);
  }
  return fail("unknown hashable node");
}

}  // namespace quillory::chain
