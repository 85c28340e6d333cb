#include "quillory/chain/tip5.hpp"

#include "quillory/chain/goldilocks.hpp"
#include "tip5_constants.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillory::chain {
namespace {

using tip5_constants::kLookup;
using tip5_constants::kMdsColumn;
using tip5_constants::kRoundConstants;

constexpr int kRounds = 7;

// The byte S-box acts on the Montgomery representative's eight little-endian bytes.
inline uint64_t lookup_bytes(uint64_t x) {
  uint64_t out = 0;
  for (int i = 0; i < 8; ++i) {
    out |= uint64_t{kLookup[(x >> (8 * i)) & 0xFF]} << (8 * i);
  }
  return out;
}

// The permutation's values look random, so the carry tests of the generic field functions
// would mispredict about half the time; these give the same canonical results with masks.
inline uint64_t mask_if(bool condition) { return uint64_t{0} - static_cast<uint64_t>(condition); }

inline uint64_t canonical(uint64_t x) { return x - (gl::kP & mask_if(x >= gl::kP)); }

// hi * 2^64 + lo mod p (2^64 = epsilon and 2^96 = -1 modulo p).
inline uint64_t reduce(uint64_t lo, uint64_t hi) {
  uint64_t t = 0;
  // A borrow means t stands for t - 2^64, that is t - epsilon; t is then above epsilon.
  const bool borrow = __builtin_sub_overflow(lo, hi >> 32, &t);
  t -= gl::kEpsilon & mask_if(borrow);
  uint64_t u = 0;
  // A carry means u stands for u + 2^64, that is u + epsilon; u is then small enough.
  const bool carry = __builtin_add_overflow(t, (hi & gl::kEpsilon) * gl::kEpsilon, &u);
  u += gl::kEpsilon & mask_if(carry);
  return canonical(u);
}

inline uint64_t mul(uint64_t a, uint64_t b) {
  const WideProduct product = mul_wide(a, b);
  return reduce(product.lo, product.hi);
}

inline uint64_t add(uint64_t a, uint64_t b) {
  uint64_t s = 0;
  const bool carry = __builtin_add_overflow(a, b, &s);
  return canonical(s + (gl::kEpsilon & mask_if(carry)));
}

// x^7 of the stored value; since R^6 = 1 this is the Montgomery form of the plain power.
inline uint64_t power7(uint64_t x) {
  const uint64_t x2 = mul(x, x);
  const uint64_t x3 = mul(x2, x);
  const uint64_t x4 = mul(x2, x2);
  return mul(x4, x3);
}

// The circulant MDS matrix, M[i][j] = C[(i - j) mod 16], expanded once and stored by column
// (column j holds M[0][j] ... M[15][j]).
struct MdsColumns {
  alignas(16) uint64_t c[16][16];
  constexpr MdsColumns() : c{} {
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) c[j][i] = kMdsColumn[(i - j) & 15];
    }
  }
};
constexpr MdsColumns kMds;

// The MDS layer. Coefficients are below 2^16, so splitting each element into 32-bit halves
// keeps every partial sum of 16 products within 64 bits. The sums for all 16 rows are built
// column by column, two rows per vector multiply where SSE2 is available.
inline void mds(const Tip5State& t, Tip5State& u) {
  alignas(16) uint64_t sum_lo[16];
  alignas(16) uint64_t sum_hi[16];
#if defined(__SSE2__)
  __m128i acc_lo[8];
  __m128i acc_hi[8];
  for (int k = 0; k < 8; ++k) acc_lo[k] = acc_hi[k] = _mm_setzero_si128();
  for (int j = 0; j < 16; ++j) {
    const __m128i lo = _mm_set1_epi64x(static_cast<long long>(t[j] & 0xFFFFFFFFULL));
    const __m128i hi = _mm_set1_epi64x(static_cast<long long>(t[j] >> 32));
    const auto* column = reinterpret_cast<const __m128i*>(kMds.c[j]);
    for (int k = 0; k < 8; ++k) {
      const __m128i c = _mm_load_si128(column + k);
      acc_lo[k] = _mm_add_epi64(acc_lo[k], _mm_mul_epu32(c, lo));
      acc_hi[k] = _mm_add_epi64(acc_hi[k], _mm_mul_epu32(c, hi));
    }
  }
  for (int k = 0; k < 8; ++k) {
    _mm_store_si128(reinterpret_cast<__m128i*>(sum_lo) + k, acc_lo[k]);
    _mm_store_si128(reinterpret_cast<__m128i*>(sum_hi) + k, acc_hi[k]);
  }
#else
  for (int i = 0; i < 16; ++i) sum_lo[i] = sum_hi[i] = 0;
  for (int j = 0; j < 16; ++j) {
    const uint64_t lo = t[j] & 0xFFFFFFFFULL;
    const uint64_t hi = t[j] >> 32;
    for (int i = 0; i < 16; ++i) {
      sum_lo[i] += kMds.c[j][i] * lo;
      sum_hi[i] += kMds.c[j][i] * hi;
    }
  }
#endif
  // sum_hi * 2^32 + sum_lo in two 64-bit halves, without 128-bit shifts and adds.
  for (int i = 0; i < 16; ++i) {
    const uint64_t lo = (sum_hi[i] << 32) + sum_lo[i];
    const uint64_t carry = lo < sum_lo[i] ? 1 : 0;
    u[i] = reduce(lo, (sum_hi[i] >> 32) + carry);
  }
}

}  // namespace

bool digest_less(const Digest& a, const Digest& b) {
  for (int i = 4; i >= 0; --i) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i];
  }
  return false;
}

std::span<const uint64_t, 112> tip5_round_constants() { return kRoundConstants; }
std::span<const uint64_t, 16> tip5_mds_column() { return kMdsColumn; }
std::span<const uint8_t, 256> tip5_lookup_table() { return kLookup; }

void tip5_permute(Tip5State& state) {
  Tip5State t;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 4; ++i) t[i] = lookup_bytes(state[i]);
    for (int i = 4; i < 16; ++i) t[i] = power7(state[i]);
    mds(t, state);
    for (int i = 0; i < 16; ++i) state[i] = add(state[i], kRoundConstants[16 * round + i]);
  }
}

void VarlenSponge::flush() {
  for (int i = 0; i < 10; ++i) state_[i] = gl::montify(state_[i]);
  tip5_permute(state_);
  fill_ = 0;
}

Digest VarlenSponge::finish() {
  absorb(1);
  while (fill_ != 0) absorb(0);
  Digest d;
  for (int i = 0; i < 5; ++i) d.limbs[i] = gl::from_montgomery(state_[i]);
  *this = VarlenSponge();
  return d;
}

Digest hash_varlen(std::span<const uint64_t> elements) {
  VarlenSponge sponge;
  sponge.absorb(elements);
  return sponge.finish();
}

Digest hash_10(std::span<const uint64_t, 10> elements) {
  Tip5State state;
  for (int i = 0; i < 10; ++i) state[i] = gl::montify(elements[i]);
  for (int i = 10; i < 16; ++i) state[i] = gl::kEpsilon;
  tip5_permute(state);
  Digest d;
  for (int i = 0; i < 5; ++i) d.limbs[i] = gl::from_montgomery(state[i]);
  return d;
}

Digest hash_pair(const Digest& a, const Digest& b) {
  std::array<uint64_t, 10> in;
  for (int i = 0; i < 5; ++i) {
    in[i] = a.limbs[i];
    in[5 + i] = b.limbs[i];
  }
  return hash_10(in);
}

Digest hash_digest_list(std::span<const Digest> digests) {
  // Transcript of the noun [d1 [d2 ... [dk 0]]]: leaf count, leaves, then the Dyck word, where
  // every list cell contributes 0, its digest's 0 1 0 1 0 1 0 1, then 1.
  VarlenSponge sponge;
  sponge.absorb(5 * digests.size() + 1);
  for (const Digest& d : digests) sponge.absorb(d.limbs);
  sponge.absorb(0);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    sponge.absorb(0);
    for (int k = 0; k < 4; ++k) {
      sponge.absorb(0);
      sponge.absorb(1);
    }
    sponge.absorb(1);
  }
  return sponge.finish();
}

bool verify_merkle_path(const Digest& leaf, uint64_t axis, const Digest& root,
                        std::span<const Digest> path) {
  if (axis == 0) return false;
  Digest node = leaf;
  std::size_t next = 0;
  while (true) {
    if (axis == 1) return node == root && next == path.size();
    if (next == path.size()) return false;
    const Digest& sibling = path[next++];
    node = (axis % 2 == 0) ? hash_pair(node, sibling) : hash_pair(sibling, node);
    axis /= 2;
  }
}

}  // namespace quillory::chain
