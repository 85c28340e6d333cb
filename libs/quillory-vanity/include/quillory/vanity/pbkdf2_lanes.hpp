#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quillory/keys/sha2.hpp"

// PBKDF2-HMAC-SHA512 over many passwords side by side: the chains of independent passwords run
// in the lanes of the processor's vector registers (8 with AVX-512, 4 with AVX2, 2 otherwise).
// Gives the same bytes as keys::pbkdf2_hmac_sha512 for each password.
namespace quillory::vanity {

struct Pbkdf2Kernel {
  std::string_view name;  // "avx512", "avx2" or "portable"
  std::size_t lanes = 0;
  void (*run)(const std::uint8_t* const keys[], const std::uint8_t* salt_block,
              std::uint32_t iterations, std::uint8_t* const out[]) = nullptr;
};

// Every kernel this processor can run, widest first.
std::vector<Pbkdf2Kernel> available_pbkdf2_kernels();
// The widest of them.
const Pbkdf2Kernel& best_pbkdf2_kernel();

inline constexpr std::size_t kMaxPbkdf2Salt = 107;  // salt, index and padding in one block

// out[i] = the first 64 bytes of PBKDF2-HMAC-SHA512(passwords[i], salt, iterations); the salt
// is at most kMaxPbkdf2Salt bytes and iterations at least 1. Any number of passwords.
void pbkdf2_hmac_sha512_lanes(const Pbkdf2Kernel& kernel,
                              std::span<const std::span<const std::uint8_t>> passwords,
                              std::span<const std::uint8_t> salt, std::uint32_t iterations,
                              std::span<keys::Sha512Digest> out);

}  // namespace quillory::vanity
