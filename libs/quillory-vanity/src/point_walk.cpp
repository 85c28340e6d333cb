#include "quillory/vanity/point_walk.hpp"

#include <algorithm>

namespace quillory::vanity {

namespace {

using chain::cheetah::F6;
using chain::cheetah::Point;

// multiples()[i] = (i + 1)·G, i < kBatch, by the chain's addition.
const std::array<Point, PointWalk::kBatch>& multiples() {
  static const auto table = [] {
    std::array<Point, PointWalk::kBatch> out;
    out[0] = chain::cheetah::generator();
    for (std::size_t i = 1; i < out.size(); ++i)
      out[i] = chain::cheetah::add(out[i - 1], chain::cheetah::generator());
    return out;
  }();
  return table;
}

// out[i] = base + (i + 1)·G for i < count, with one inversion. False, with `out` unspecified,
// when an addition is exceptional (base infinite or base = ±(i + 1)·G): the affine formula does
// not hold there.
bool add_multiples(const Point& base, std::size_t count, Point* out) {
  if (base.inf || count == 0) return false;
  const auto& table = multiples();
  // prefix[i] = d_0 · … · d_i with d_i = x(base) - x((i + 1)·G).
  std::array<F6, PointWalk::kBatch> prefix;
  for (std::size_t i = 0; i < count; ++i) {
    const F6 d = base.x - table[i].x;
    if (d.is_zero()) return false;
    prefix[i] = i == 0 ? d : prefix[i - 1] * d;
  }
  F6 inverse = chain::cheetah::inverse(prefix[count - 1]);
  for (std::size_t i = count; i-- > 0;) {
    const F6 d_inverse = i == 0 ? inverse : inverse * prefix[i - 1];
    if (i > 0) inverse = inverse * (base.x - table[i].x);
    // The chain's affine sum of base and q = (i + 1)·G.
    const Point& q = table[i];
    const F6 lambda = (base.y - q.y) * d_inverse;
    const F6 x3 = square(lambda) - base.x - q.x;
    out[i] = {x3, lambda * (base.x - x3) - base.y, false};
  }
  return true;
}

}  // namespace

void PointWalk::start(const Point& first, std::uint64_t count) {
  clear();
  points_[kBatch] = first;
  unfilled_ = count;
  remaining_ = count;
}

const Point& PointWalk::next() {
  static const Point past_the_end = Point::infinity();
  if (remaining_ == 0) return past_the_end;
  if (cursor_ == filled_) refill();
  --remaining_;
  return points_[cursor_++];
}

// points_ = base, base + G, …, and the slot after the batch the base of the next one.
void PointWalk::refill() {
  filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, unfilled_));
  cursor_ = 0;
  unfilled_ -= filled_;
  points_[0] = points_[kBatch];
  if (!add_multiples(points_[0], filled_, &points_[1])) {
    for (std::size_t i = 1; i <= filled_; ++i)
      points_[i] = chain::cheetah::add(points_[i - 1], chain::cheetah::generator());
  }
  points_[kBatch] = points_[filled_];
}

void PointWalk::clear() {
  points_.fill(Point::infinity());
  filled_ = 0;
  cursor_ = 0;
  unfilled_ = 0;
  remaining_ = 0;
}

}  // namespace quillory::vanity
