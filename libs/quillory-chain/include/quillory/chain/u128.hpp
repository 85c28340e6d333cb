#pragma once

#include <cstdint>

namespace quillory::chain {

// 128-bit products for field and big-number arithmetic (GCC and Clang, also under emscripten).
__extension__ typedef unsigned __int128 u128;

// A full 64x64-bit product as two 64-bit halves.
struct WideProduct {
  uint64_t lo;
  uint64_t hi;
};

// The product from four 32x32->64-bit multiplications. wasm32 has no 64x64->128 multiply, and
// there a u128 product becomes a call to a runtime helper working on 128-bit operands.
inline constexpr WideProduct mul_wide_by_halves(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFFULL;
  const uint64_t a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFFULL;
  const uint64_t b1 = b >> 32;
  const uint64_t p00 = a0 * b0;
  const uint64_t p01 = a0 * b1;
  const uint64_t p10 = a1 * b0;
  // Three terms below 2^32 each: the sum cannot overflow.
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFULL) + (p10 & 0xFFFFFFFFULL);
  return {(middle << 32) | (p00 & 0xFFFFFFFFULL),
          a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32)};
}

inline constexpr WideProduct mul_wide(uint64_t a, uint64_t b) {
#if defined(__EMSCRIPTEN__) || defined(QUILLORY_WIDE_MUL_BY_HALVES)
  return mul_wide_by_halves(a, b);
#else
  const u128 product = static_cast<u128>(a) * b;
  return {static_cast<uint64_t>(product), static_cast<uint64_t>(product >> 64)};
#endif
}

// The same product as one u128, built from mul_wide's halves: writing `u128(a) * b` instead
// makes wasm32 call the runtime's general 128x128-bit multiply.
inline constexpr u128 mul_u128(uint64_t a, uint64_t b) {
  const WideProduct product = mul_wide(a, b);
  return (static_cast<u128>(product.hi) << 64) | product.lo;
}

}  // namespace quillory::chain
