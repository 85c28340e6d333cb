#include "quillory/vanity/pbkdf2_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quillory/keys/sha2.hpp"

namespace quillory::vanity {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Passwords on both sides of the 128-byte HMAC block (used as key, or hashed first), and a
// count that leaves the last vector partly filled for every lane width.
std::vector<std::string> sample_passwords() {
  std::vector<std::string> out;
  for (std::size_t size : {0, 1, 64, 127, 128, 129, 215, 300, 3, 9, 11}) {
    std::string p;
    for (std::size_t i = 0; i < size; ++i)
      p.push_back(static_cast<char>('a' + (i * 7 + size) % 26));
    out.push_back(p);
  }
  return out;
}

// Every lane of every kernel this processor runs gives libsodium-based PBKDF2's bytes.
TEST(Pbkdf2Lanes, EveryKernelMatchesTheSingleStreamPbkdf2LaneForLane) {
  const auto passwords = sample_passwords();
  std::vector<std::span<const std::uint8_t>> views;
  for (const auto& p : passwords) views.push_back(bytes_of(p));
  struct Case {
    std::string salt;
    std::uint32_t iterations;
  };
  const std::vector<Case> cases = {
      {"mnemonic", 2048}, {"", 1}, {"mnemonicTREZOR", 2}, {std::string(107, 's'), 3}};
  for (const auto& kernel : available_pbkdf2_kernels()) {
    for (const auto& c : cases) {
      std::vector<keys::Sha512Digest> got(views.size());
      pbkdf2_hmac_sha512_lanes(kernel, views, bytes_of(c.salt), c.iterations, got);
      for (std::size_t i = 0; i < views.size(); ++i) {
        keys::Sha512Digest want{};
        keys::pbkdf2_hmac_sha512(views[i], bytes_of(c.salt), c.iterations, want);
        EXPECT_EQ(got[i], want) << kernel.name << " lane " << i << " salt " << c.salt.size()
                                << " rounds " << c.iterations;
      }
    }
  }
}

TEST(Pbkdf2Lanes, TheBestKernelIsTheWidestAvailable) {
  auto kernels = available_pbkdf2_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(best_pbkdf2_kernel().name, kernels.front().name);
  EXPECT_EQ(kernels.back().name, "portable");
  for (std::size_t i = 1; i < kernels.size(); ++i)
    EXPECT_GT(kernels[i - 1].lanes, kernels[i].lanes) << kernels[i].name;
}

// The kernel with plain 64-bit lanes beside the vector ones runs on every processor, so the
// lane-for-lane comparison above always covers it (sample_passwords leaves its last pass with
// one lane empty).
TEST(Pbkdf2Lanes, TheVectorAndScalarKernelIsAlwaysAvailable) {
  auto kernels = available_pbkdf2_kernels();
  auto mixed = std::find_if(kernels.begin(), kernels.end(),
                            [](const Pbkdf2Kernel& k) { return k.name == "mixed"; });
  ASSERT_NE(mixed, kernels.end());
  EXPECT_EQ(mixed->lanes, 3u);
  EXPECT_NE(sample_passwords().size() % mixed->lanes, 0u);
}

}  // namespace
}  // namespace quillory::vanity
