/*
 * Runs the lane-parallel PBKDF2 kernel on 128-bit vectors, two passwords per call. pbkdf2_mixed
 * adds kMixedScalarLanes plain 64-bit lanes beside the vector.
 */
#include "pbkdf2_kernels.hpp"
#include "sha512_lanes_impl.hpp"

namespace quillory::vanity::detail {

void pbkdf2_portable(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                     std::uint32_t iterations, std::uint8_t* const out[]) {
  using Lanes = std::uint64_t __attribute__((vector_size(16)));
  pbkdf2_lanes<Lanes, 2>(keys, salt_block, iterations, out);
}

void pbkdf2_mixed(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
                  std::uint32_t iterations, std::uint8_t* const out[]) {
  using Lanes = std::uint64_t __attribute__((vector_size(16)));
  // Lanes 0 and 1 use the vector and higher lanes use the scalar array, so `keys` and `out` need 2
  // + kMixedScalarLanes entries.
  pbkdf2_lanes<Mixed<Lanes, kMixedScalarLanes>, 2 + kMixedScalarLanes>(keys, salt_block, iterations,
                                                                       out);
}

}  // namespace quillory::vanity::detail
