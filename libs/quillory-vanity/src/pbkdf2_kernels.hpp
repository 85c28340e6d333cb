#pragma once

#include <cstdint>

// One PBKDF2 kernel per instruction set (sha512_lanes_impl.hpp); sha512_lanes.cpp chooses.
namespace quillory::vanity::detail {

using Pbkdf2KernelFn = void (*)(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                                std::uint32_t iterations, std::uint8_t* const out[]);

// Two lanes of 64 bits: SSE2 on x86-64, SIMD128 in WebAssembly, plain code elsewhere.
void pbkdf2_portable(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                     std::uint32_t iterations, std::uint8_t* const out[]);
// The same two vector lanes with plain 64-bit lanes beside them in one pass of the rounds.
inline constexpr int kMixedScalarLanes = 1;
void pbkdf2_mixed(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                  std::uint32_t iterations, std::uint8_t* const out[]);
#if QUILLORY_VANITY_X86
void pbkdf2_avx2(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                 std::uint32_t iterations, std::uint8_t* const out[]);
void pbkdf2_avx512(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                   std::uint32_t iterations, std::uint8_t* const out[]);
#endif

}  // namespace quillory::vanity::detail
