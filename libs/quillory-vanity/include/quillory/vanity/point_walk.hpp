#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quillory/chain/cheetah/curve.hpp"

// The points P, P + G, P + 2G, … of a lane's walk, worked out a batch at a time. Each point of a
// batch is P + i·G from a table of i·G, and the additions' denominators x(i·G) - x(P) share one
// field inversion (Montgomery's simultaneous inversion), where adding G point by point costs an
// inversion each. The points are exactly the chain addition's.
namespace quillory::vanity {

class PointWalk {
 public:
  static constexpr std::size_t kBatch = 32;

  // The walk from `first`, `count` points long: no batch is worked out past the last of them.
  void start(const chain::cheetah::Point& first, std::uint64_t count);
  // The next point of the walk, or the point at infinity once `remaining()` is zero.
  const chain::cheetah::Point& next();
  std::uint64_t remaining() const { return remaining_; }
  void clear();

 private:
  void refill();

  // The batch being handed out, then the first point of the next batch.
  std::array<chain::cheetah::Point, kBatch + 1> points_{};
  std::size_t filled_ = 0;
  std::size_t cursor_ = 0;
  // Points of the walk not yet in a batch, and points not yet handed out.
  std::uint64_t unfilled_ = 0;
  std::uint64_t remaining_ = 0;
};

}  // namespace quillory::vanity
