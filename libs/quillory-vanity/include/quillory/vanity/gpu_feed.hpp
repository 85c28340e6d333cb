#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/prefix.hpp"

// The CPU side of the GPU phrase search. It walks the same entropy counter as the CPU search
// (candidate k is E0 + k), hands the GPU one 128-byte HMAC key block per candidate (the phrase,
// or its SHA-512 when the phrase is longer than a block, zero-padded) and remembers which
// entropy each lane received, so that a lane's result can be recomputed and checked here.
namespace quillory::vanity {

inline constexpr std::size_t kGpuMaxLanes = 4096;
inline constexpr std::size_t kGpuKeyBlockBytes = 128;

// Ten 32-bit words: the five digest elements, each low word then high word.
using GpuDigestWords = std::array<std::uint32_t, 10>;

struct GpuReference {
  std::string address;
  GpuDigestWords digest{};
};

struct GpuVerifiedMatch {
  VerifiedMatch match;
  GpuDigestWords digest{};
};

class MnemonicGpuFeed {
 public:
  explicit MnemonicGpuFeed(const PrefixMasks& masks) : masks_(masks) {}
  ~MnemonicGpuFeed() { clear(); }
  MnemonicGpuFeed(const MnemonicGpuFeed&) = delete;
  MnemonicGpuFeed& operator=(const MnemonicGpuFeed&) = delete;

  // Starts at E0 = `start`; the caller wipes its copy.
  void start(const Entropy& start);
  // Writes key blocks for the next min(count, remaining) candidates into `out` (count blocks of
  // 128 bytes) and answers how many were written: 0 once the range is exhausted. Fails for a
  // count outside 1..4096 or an `out` of the wrong size.
  Result<std::size_t> prepare(std::size_t count, std::span<std::uint8_t> out);
  // The CPU's address and digest of the candidate the lane received in the last prepare.
  Result<GpuReference> reference(std::size_t lane) const;
  // Recomputes the lane's candidate through the wallet's own import (verify_mnemonic_match)
  // and answers its key document with the CPU's digest; the caller compares the digest with the
  // GPU's before trusting the match.
  Result<GpuVerifiedMatch> verify(std::size_t lane) const;
  void clear();

 private:
  PrefixMasks masks_;
  Entropy next_{};
  bool exhausted_ = false;
  std::vector<Entropy> lanes_;
};

// The HMAC key block of a phrase: the phrase bytes, or their SHA-512 when longer than 128.
void hmac_key_block(std::string_view phrase, std::span<std::uint8_t, kGpuKeyBlockBytes> out);

// The digest of a candidate's address, derived the straightforward way.
std::optional<GpuReference> reference_candidate(const Entropy& entropy);

// The point walk's candidate (s + offset)·G for a lane seed s (32 bytes, big-endian): its
// affine point as 24 words (x0..x5 then y0..y5, each low word first) and its digest. Fails
// unless s is a valid starting key: s != 0 and s + 2^32 - 1 below the group order.
// s != 0 and s + 2^32 - 1 below the group order, for s the seed read big-endian.
bool valid_starting_key(std::span<const std::uint8_t, 32> seed);

struct PointReference {
  std::array<std::uint32_t, 24> point{};
  GpuDigestWords digest{};
};
Result<PointReference> point_candidate(std::span<const std::uint8_t, 32> seed,
                                       std::uint32_t offset);

}  // namespace quillory::vanity
