/*
 * Computes the first 64-byte PBKDF2-HMAC-SHA512 block for many passwords at once, on a kernel
 * suited to the CPU. Each kernel takes one 128-byte key block per lane and a prepared salt block,
 * runs the rounds, and writes one digest per lane. pbkdf2_hmac_sha512_lanes feeds the passwords in
 * groups of kernel.lanes and copies out only the real results.
 */
#include "quillory/vanity/pbkdf2_lanes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "pbkdf2_kernels.hpp"
#include "quillory/secret.hpp"

namespace quillory::vanity {

namespace {

using KeyBlock = std::array<std::uint8_t, 128>;

// Kernels are listed widest first: avx512 (8 lanes), avx2 (4), mixed (2 + kMixedScalarLanes) and
// portable (2). Mixed and portable are always added, so the list is never empty and front() is
// always valid.
std::vector<Pbkdf2Kernel> detect_kernels() {
  std::vector<Pbkdf2Kernel> kernels;
#if QUILLORY_VANITY_X86
  // The CPU feature tables are set up before any __builtin_cpu_supports query.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
    kernels.push_back({"avx512", 8, detail::pbkdf2_avx512});
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", 4, detail::pbkdf2_avx2});
#endif
  kernels.push_back({"mixed", 2 + detail::kMixedScalarLanes, detail::pbkdf2_mixed});
  kernels.push_back({"portable", 2, detail::pbkdf2_portable});
  return kernels;
}

// HMAC's key block: the password, or its SHA-512 when longer than a block, zero-padded.
void fill_key_block(std::span<const std::uint8_t> password, KeyBlock& block) {
  block.fill(0);
  // A password of exactly 128 bytes is copied as it is; only a longer one is hashed.
  if (password.size() > block.size()) {
    auto digest = keys::sha512(password);
    std::memcpy(block.data(), digest.data(), digest.size());
    secure_zero(digest.data(), digest.size());
  } else if (!password.empty()) {
    std::memcpy(block.data(), password.data(), password.size());
  }
}

// The inner message of the first round after the key block: salt, block index 1, padding.
KeyBlock first_round_block(std::span<const std::uint8_t> salt) {
  // With salt "mnemonic" (8 bytes), bytes 0–7 hold the salt, bytes 8–11 hold the big-endian block
  // index 1, byte 12 holds 0x80, and the last 8 bytes hold the bit length (128 + 8 + 4)·8 = 1120.
  // The 128 counts the key block hashed before this block. The caller's kMaxPbkdf2Salt check
  // bounds the salt length.
  KeyBlock block{};
  std::memcpy(block.data(), salt.data(), salt.size());
  block[salt.size() + 3] = 1;
  block[salt.size() + 4] = 0x80;
  std::uint64_t bits = (128 + salt.size() + 4) * 8;
  for (int i = 0; i < 8; ++i) block[127 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return block;
}

}  // namespace

std::vector<Pbkdf2Kernel> available_pbkdf2_kernels() { return detect_kernels(); }

const Pbkdf2Kernel& best_pbkdf2_kernel() {
  // Detection runs once, on the first call, through a function-local static.
  static const Pbkdf2Kernel best = detect_kernels().front();
  return best;
}

void pbkdf2_hmac_sha512_lanes(const Pbkdf2Kernel& kernel,
                              std::span<const std::span<const std::uint8_t>> passwords,
                              std::span<const std::uint8_t> salt, std::uint32_t iterations,
                              std::span<keys::Sha512Digest> out) {
  if (salt.size() > kMaxPbkdf2Salt || iterations == 0 || out.size() != passwords.size())
    throw std::invalid_argument("pbkdf2_hmac_sha512_lanes: bad salt, rounds or output size");
  const KeyBlock salt_block = first_round_block(salt);
  std::vector<KeyBlock> blocks(kernel.lanes);
  std::vector<keys::Sha512Digest> results(kernel.lanes);
  std::vector<const std::uint8_t*> key_ptrs(kernel.lanes);
  std::vector<std::uint8_t*> out_ptrs(kernel.lanes);
  for (std::size_t first = 0; first < passwords.size(); first += kernel.lanes) {
    std::size_t count = std::min(kernel.lanes, passwords.size() - first);
    // Lanes past the end repeat the first password; their results are dropped.
    for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
      // For example, with 3 lanes and 7 passwords the groups hold 3, 3 and 1 passwords; in the
      // last group, lanes 1 and 2 reuse password 6.
      fill_key_block(passwords[first + (lane < count ? lane : 0)], blocks[lane]);
      key_ptrs[lane] = blocks[lane].data();
      out_ptrs[lane] = results[lane].data();
    }
    kernel.run(key_ptrs.data(), salt_block.data(), iterations, out_ptrs.data());
    // Only the first count results of the group are copied out; the filler lanes' results are
    // dropped.
    std::copy_n(results.begin(), count, out.begin() + static_cast<std::ptrdiff_t>(first));
  }
  // The key blocks and digests in these scratch buffers derive from the passwords, so they are
  // wiped.
  secure_zero(blocks.data(), blocks.size() * sizeof(KeyBlock));
  secure_zero(results.data(), results.size() * sizeof(keys::Sha512Digest));
}

}  // namespace quillory::vanity
