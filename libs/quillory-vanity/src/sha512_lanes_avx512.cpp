/*
 * Runs the shared lane-parallel PBKDF2 kernel on 512-bit vectors, eight passwords per call, built
 * only where QUILLORY_VANITY_X86 is set.
 */
#include "pbkdf2_kernels.hpp"
#if QUILLORY_VANITY_X86
#include "sha512_lanes_impl.hpp"

namespace quillory::vanity::detail {

void pbkdf2_avx512(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                   std::uint32_t iterations, std::uint8_t* const out[]) {
  using Lanes = std::uint64_t __attribute__((vector_size(64)));
  pbkdf2_lanes<Lanes, 8>(keys, salt_block, iterations, out);
}

}  // namespace quillory::vanity::detail
#endif
