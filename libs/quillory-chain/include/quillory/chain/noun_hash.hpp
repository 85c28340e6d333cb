#pragma once

#include <cstdint>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/result.hpp"

namespace quillory::chain {

// The chain's noun hash ("tip"): hash_varlen of [leaf count] ++ leaves ++ Dyck word. Refuses
// "noun contains an unbased atom" when any atom is p or more.
Result<Digest> hash_noun(const Arena& arena, Noun noun);

// Noun hash of a single based atom, hash_varlen([1, a]): the digest of the hashable [%leaf a].
Digest hash_atom(uint64_t atom);

// The recursive hashing of arbitrary values (note-data values, hash-lock preimages): an atom is
// a leaf, a cell the pair of its two parts.
Result<Digest> hash_value_tree(const Arena& arena, Noun value);

// A digest as a noun: the 5-tuple [d0 d1 d2 d3 d4].
Noun digest_noun(Arena& arena, const Digest& digest);
// Reads a 5-tuple of atoms; a limb of p or more is refused ("hash exceeds field size").
Result<Digest> read_digest(const Arena& arena, Noun noun);

// Hashable trees given as nouns: [%leaf noun], [%hash digest], [%list hashables] or a pair
// [hashable hashable].
Result<Digest> hash_hashable(const Arena& arena, Noun hashable);

// Tags of the hashable node kinds and other text atoms the chain uses.
inline constexpr uint64_t kTagLeaf = 0x6661656cULL;  // %leaf
inline constexpr uint64_t kTagHash = 0x68736168ULL;  // %hash
inline constexpr uint64_t kTagList = 0x7473696cULL;  // %list

}  // namespace quillory::chain
