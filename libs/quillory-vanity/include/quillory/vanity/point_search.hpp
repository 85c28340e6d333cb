#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/result.hpp"
#include "quillory/vanity/gpu_feed.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/point_walk.hpp"
#include "quillory/vanity/prefix.hpp"

// The search over bare private keys ("raw") and extended keys at path m ("extended"). Each lane
// owns a starting key s; candidate (lane, k) is the key s + k with the point s·G + k·G, so a
// lane walks its keys by adding G (on the CPU a batch of points at a time, point_walk.hpp).
// Offsets 0 .. 2^32 - 2 are tested; s is accepted only when every one of those keys is a valid
// private key.
namespace quillory::vanity {

inline constexpr std::size_t kPointMaxLanes = 256;
// The first offset that is never tested: reaching it ends the lane.
inline constexpr std::uint64_t kOffsetEnd = 0xFFFFFFFFULL;

inline constexpr std::string_view kOffsetExhaustedMessage =
    "Search offset range exhausted. Start a fresh search.";
inline constexpr std::string_view kKeyVerificationFailedMessage =
    "Private key recovery verification failed.";

using Seed = std::array<std::uint8_t, 32>;

class PointSearch {
 public:
  explicit PointSearch(const PrefixMasks& masks) : masks_(masks) {}
  ~PointSearch() { clear(); }
  PointSearch(const PointSearch&) = delete;
  PointSearch& operator=(const PointSearch&) = delete;

  // Clears the session and sizes it for 1..256 lanes, none seeded yet.
  Status reset(std::size_t lanes);
  std::size_t lanes() const { return seeds_.size(); }
  // Takes the seed as the lane's starting key: false (nothing stored) unless s != 0 and
  // s + 2^32 - 1 is below the group order. The caller wipes its copy.
  Result<bool> set_seed(std::size_t lane, std::span<const std::uint8_t, 32> seed);

  // The point and digest of candidate (lane, offset), computed from its key.
  Result<PointReference> reference(std::size_t lane, std::uint32_t offset) const;
  // Re-derives candidate (lane, offset) through the key import and answers the "raw" key
  // document, or the "extended" one with `chain_code` (depth 0, path m). Fails with
  // kKeyVerificationFailedMessage unless its address matches the prefix.
  Result<VerifiedMatch> verify_raw(std::size_t lane, std::uint32_t offset) const;
  Result<VerifiedMatch> verify_extended(std::size_t lane, std::uint32_t offset,
                                        std::span<const std::uint8_t, 32> chain_code) const;

  // The single-lane walk over lane 0, from offset 0 unless resumed further on.
  Status cpu_start(std::uint32_t first_offset = 0);
  // Tests up to `limit` further candidates and stops at the first match.
  BatchResult cpu_batch(std::size_t limit);
  std::uint64_t cpu_attempts() const { return attempts_; }
  std::uint32_t cpu_match_offset() const { return match_offset_; }

  void clear();

 private:
  Status check_lane(std::size_t lane) const;

  PrefixMasks masks_;
  std::vector<Seed> seeds_;
  std::vector<bool> seeded_;
  bool walking_ = false;
  PointWalk walk_;
  std::uint64_t next_offset_ = 0;
  std::uint64_t attempts_ = 0;
  std::uint32_t match_offset_ = 0;
};

}  // namespace quillory::vanity
