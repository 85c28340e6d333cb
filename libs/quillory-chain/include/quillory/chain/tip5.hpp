#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quillory::chain {

// A Tip5 digest: five field elements, limb 0 least significant.
struct Digest {
  std::array<uint64_t, 5> limbs{};
  bool operator==(const Digest&) const = default;
};

// The chain's digest order: compares the base-p integers, limb 4 first.
bool digest_less(const Digest& a, const Digest& b);

// A cheaper strict order for keys of maps and sets (limb 0 first); not the chain's order, so
// nothing that is hashed or sent may be sorted by it.
struct DigestLess {
  bool operator()(const Digest& a, const Digest& b) const { return a.limbs < b.limbs; }
};

// The Tip5 permutation (7 rounds) on a state of 16 field elements in Montgomery form.
using Tip5State = std::array<uint64_t, 16>;
void tip5_permute(Tip5State& state);

// The permutation's tables, for code that has to reproduce it elsewhere (the GPU search): the
// round constants in Montgomery form (7 rounds x 16), the first column C of the circulant MDS
// matrix (M[i][j] = C[(i - j) mod 16]) and the byte substitution table.
std::span<const uint64_t, 112> tip5_round_constants();
std::span<const uint64_t, 16> tip5_mds_column();
std::span<const uint8_t, 256> tip5_lookup_table();

// Every input element must be below p; callers that take outside data check this first.

// Variable-length sponge: pads with 1 then zeros, absorbs by overwriting the rate.
Digest hash_varlen(std::span<const uint64_t> elements);

// Fixed-length hash of exactly ten elements (capacity starts at six Montgomery ones).
Digest hash_10(std::span<const uint64_t, 10> elements);

// hash_10 of a's limbs then b's limbs: the pair node of hashable trees and Merkle paths.
Digest hash_pair(const Digest& a, const Digest& b);

// Noun hash of the null-terminated list of digest tuples (the hashable "list" node).
Digest hash_digest_list(std::span<const Digest> digests);

// Incremental form of hash_varlen, for transcripts built on the fly.
class VarlenSponge {
 public:
  void absorb(uint64_t element) {
    state_[fill_++] = element;
    if (fill_ == 10) flush();
  }
  void absorb(std::span<const uint64_t> elements) {
    for (uint64_t e : elements) absorb(e);
  }
  Digest finish();

 private:
  void flush();
  Tip5State state_{};
  unsigned fill_ = 0;
};

// Checks a Merkle path: siblings listed from the leaf upward; an even axis is a left child.
bool verify_merkle_path(const Digest& leaf, uint64_t axis, const Digest& root,
                        std::span<const Digest> path);

}  // namespace quillory::chain
