#pragma once

// PBKDF2-HMAC-SHA512 over several passwords at once: lane i of every vector belongs to password
// i, so one vector instruction advances all chains. Each instruction set gets its own
// translation unit that includes this file; everything here has internal linkage so that code
// built for a wider instruction set is never shared with a unit that may run without it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quillory/secret.hpp"

namespace quillory::vanity::detail {
namespace {

// NOLINTNEXTLINE(misc-definitions-in-headers): one private copy per unit, on purpose
constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// NOLINTNEXTLINE(misc-definitions-in-headers): one private copy per unit, on purpose
constexpr std::uint64_t kInitialState[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// The length word of a 64-byte message that follows one 128-byte key block.
// NOLINTNEXTLINE(misc-definitions-in-headers): one private copy per unit, on purpose
constexpr std::uint64_t kInnerOuterLengthBits = (128 + 64) * 8;

template <class V>
inline V rotr(V x, int n) {
  return (x >> n) | (x << (64 - n));
}

// A rotation by a whole byte is one byte shuffle in WebAssembly, where a 64-bit rotation
// otherwise takes two shifts and an OR (and the shifts are the scarce operations of SHA-512 on
// two lanes). Elsewhere the compiler finds the machine's own rotation.
template <class V>
inline V rotr8(V x) {
#if defined(__wasm_simd128__)
  if constexpr (sizeof(V) == 16) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    auto bytes = reinterpret_cast<Bytes>(x);
    return reinterpret_cast<V>(__builtin_shufflevector(bytes, bytes, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10,
                                                       11, 12, 13, 14, 15, 8));
  }
#endif
  return rotr(x, 8);
}

template <class V>
inline V broadcast(std::uint64_t value) {
  V v = {};
  return v + value;
}

// A vector of lanes beside S plain 64-bit lanes, advanced by the same code. The scalar lanes
// run on the integer units (with the machine's own rotation, WebAssembly's i64.rotr included)
// while the vector lanes keep the vector units busy (their shifts are what limits them), so a
// pass of the rounds takes less than its share of extra time for the extra chains.
template <class V, int S>
struct Mixed {
  V v;
  std::uint64_t s[S];
};

#define QUILLORY_MIXED_BINARY(op)                                              \
  template <class V, int S>                                                    \
  inline Mixed<V, S> operator op(const Mixed<V, S>& x, const Mixed<V, S>& y) { \
    Mixed<V, S> r;                                                             \
    r.v = x.v op y.v;                                                          \
    for (int i = 0; i < S; ++i) r.s[i] = x.s[i] op y.s[i];                     \
    return r;                                                                  \
  }
QUILLORY_MIXED_BINARY(+)
QUILLORY_MIXED_BINARY(^)
QUILLORY_MIXED_BINARY(&)
#undef QUILLORY_MIXED_BINARY

template <class V, int S>
inline Mixed<V, S> operator+(const Mixed<V, S>& x, std::uint64_t y) {
  Mixed<V, S> r;
  r.v = x.v + y;
  for (int i = 0; i < S; ++i) r.s[i] = x.s[i] + y;
  return r;
}

template <class V, int S>
inline Mixed<V, S>& operator+=(Mixed<V, S>& x, const Mixed<V, S>& y) {
  return x = x + y;
}

template <class V, int S>
inline Mixed<V, S>& operator^=(Mixed<V, S>& x, const Mixed<V, S>& y) {
  return x = x ^ y;
}

template <class V, int S>
inline Mixed<V, S> operator~(const Mixed<V, S>& x) {
  Mixed<V, S> r;
  r.v = ~x.v;
  for (int i = 0; i < S; ++i) r.s[i] = ~x.s[i];
  return r;
}

template <class V, int S>
inline Mixed<V, S> operator>>(const Mixed<V, S>& x, int n) {
  Mixed<V, S> r;
  r.v = x.v >> n;
  for (int i = 0; i < S; ++i) r.s[i] = x.s[i] >> n;
  return r;
}

template <class V, int S>
inline Mixed<V, S> rotr(const Mixed<V, S>& x, int n) {
  Mixed<V, S> r;
  r.v = rotr(x.v, n);
  for (int i = 0; i < S; ++i) r.s[i] = rotr(x.s[i], n);
  return r;
}

template <class V, int S>
inline Mixed<V, S> rotr8(const Mixed<V, S>& x) {
  Mixed<V, S> r;
  r.v = rotr8(x.v);
  for (int i = 0; i < S; ++i) r.s[i] = rotr(x.s[i], 8);
  return r;
}

template <class V>
inline void set_lane(V& x, int lane, std::uint64_t value) {
  x[lane] = value;
}

template <class V>
inline std::uint64_t get_lane(const V& x, int lane) {
  return x[lane];
}

template <class V, int S>
inline void set_lane(Mixed<V, S>& x, int lane, std::uint64_t value) {
  constexpr int kVectorLanes = sizeof(V) / 8;
  if (lane < kVectorLanes)
    x.v[lane] = value;
  else
    x.s[lane - kVectorLanes] = value;
}

template <class V, int S>
inline std::uint64_t get_lane(const Mixed<V, S>& x, int lane) {
  constexpr int kVectorLanes = sizeof(V) / 8;
  return lane < kVectorLanes ? x.v[lane] : x.s[lane - kVectorLanes];
}

// One SHA-512 compression of every lane; `w` is used as the schedule and left scrambled.
template <class V>
inline void compress(V state[8], V w[16]) {
  V a = state[0], b = state[1], c = state[2], d = state[3];
  V e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 16
  for (int t = 0; t < 80; ++t) {
    if (t >= 16) {
      V w15 = w[(t + 1) & 15];
      V w2 = w[(t + 14) & 15];
      V s0 = rotr(w15, 1) ^ rotr8(w15) ^ (w15 >> 7);
      V s1 = rotr(w2, 19) ^ rotr(w2, 61) ^ (w2 >> 6);
      w[t & 15] += s0 + s1 + w[(t + 9) & 15];
    }
    V t1 = h + (rotr(e, 14) ^ rotr(e, 18) ^ rotr(e, 41)) + ((e & f) ^ (~e & g)) +
           kRoundConstants[t] + w[t & 15];
    V t2 = (rotr(a, 28) ^ rotr(a, 34) ^ rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

inline std::uint64_t load_be64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void store_be64(std::uint8_t* p, std::uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// The SHA-512 state after the key block XOR `pad` of every lane.
template <class V, int L>
inline void keyed_state(const std::uint8_t* const keys[], std::uint64_t pad, V state[8]) {
  V w[16];
  for (int i = 0; i < 16; ++i)
    for (int lane = 0; lane < L; ++lane) set_lane(w[i], lane, load_be64(keys[lane] + 8 * i) ^ pad);
  for (int i = 0; i < 8; ++i) state[i] = broadcast<V>(kInitialState[i]);
  compress(state, w);
  secure_zero(w, sizeof w);
}

// out = the state's compression of the 64-byte message `msg` (with its padding), for one side
// of the HMAC.
template <class V>
inline void hash_message64(const V keyed[8], const V msg[8], V out[8]) {
  V w[16];
  for (int i = 0; i < 8; ++i) {
    w[i] = msg[i];
    out[i] = keyed[i];
  }
  w[8] = broadcast<V>(0x8000000000000000ULL);
  for (int i = 9; i < 15; ++i) w[i] = broadcast<V>(0);
  w[15] = broadcast<V>(kInnerOuterLengthBits);
  compress(out, w);
}

// The first 64 bytes of PBKDF2-HMAC-SHA512 for L passwords at once. `keys` are the HMAC key
// blocks (password, or its digest when longer than a block, zero-padded to 128 bytes);
// `salt_block` is the salt, the block index 1 and SHA-512's padding for a 128-byte prefix.
template <class V, int L>
void pbkdf2_lanes(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                  std::uint32_t iterations, std::uint8_t* const out[]) {
  V inner[8], outer[8], u[8], t[8], mid[8], w[16];
  keyed_state<V, L>(keys, 0x3636363636363636ULL, inner);
  keyed_state<V, L>(keys, 0x5c5c5c5c5c5c5c5cULL, outer);
  for (int i = 0; i < 8; ++i) mid[i] = inner[i];
  for (int i = 0; i < 16; ++i) w[i] = broadcast<V>(load_be64(salt_block + 8 * i));
  compress(mid, w);
  hash_message64(outer, mid, u);
  for (int i = 0; i < 8; ++i) t[i] = u[i];
  for (std::uint32_t round = 1; round < iterations; ++round) {
    hash_message64(inner, u, mid);
    hash_message64(outer, mid, u);
    for (int i = 0; i < 8; ++i) t[i] ^= u[i];
  }
  for (int lane = 0; lane < L; ++lane)
    for (int i = 0; i < 8; ++i) store_be64(out[lane] + 8 * i, get_lane(t[i], lane));
  secure_zero(inner, sizeof inner);
  secure_zero(outer, sizeof outer);
  secure_zero(u, sizeof u);
  secure_zero(t, sizeof t);
  secure_zero(mid, sizeof mid);
  secure_zero(w, sizeof w);
}

}  // namespace
}  // namespace quillory::vanity::detail
