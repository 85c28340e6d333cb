#include "quillory/vanity/point_walk.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/scalar.hpp"

namespace quillory::vanity {
namespace {

using chain::cheetah::Point;

Point key_point(std::string_view hex) {
  return chain::cheetah::mul_generator(*chain::cheetah::scalar_from_hex(hex));
}

// The walk against adding G point by point with the chain's addition, `count` points from
// `first`, over several batches and a last partial one.
void expect_chain_walk(const Point& first, std::uint64_t count) {
  PointWalk walk;
  walk.start(first, count);
  Point expected = first;
  for (std::uint64_t k = 0; k < count; ++k) {
    ASSERT_EQ(walk.remaining(), count - k);
    const Point& point = walk.next();
    ASSERT_EQ(point, expected) << "point " << k;
    ASSERT_EQ(chain::cheetah::public_key_hash(point), chain::cheetah::public_key_hash(expected))
        << "point " << k;
    expected = chain::cheetah::add(expected, chain::cheetah::generator());
  }
  EXPECT_EQ(walk.remaining(), 0U);
  EXPECT_EQ(walk.next(), Point::infinity()) << "past its end the walk gives nothing";
}

TEST(PointWalk, GivesTheChainAdditionsPoints) {
  static_assert(300 % PointWalk::kBatch != 0);
  expect_chain_walk(key_point("0f3c5a11d2e47b6890abcdef1234567890fedcba0987654321deadbeefcafe01"),
                    300);
}

// Walks from small keys meet the table's multiples of G: base = i·G needs a doubling, which the
// affine sum with a shared inversion cannot give.
TEST(PointWalk, ExceptionalSumsFallBackToTheChainAddition) {
  for (const char* key : {"1", "2", "7", "1f", "20", "21"}) {
    SCOPED_TRACE(key);
    expect_chain_walk(key_point(key), 3 * PointWalk::kBatch + 5);
  }
}

TEST(PointWalk, StartsAfreshAndStopsAtItsLength) {
  PointWalk walk;
  walk.start(key_point("5"), 1000);
  for (int i = 0; i < 40; ++i) walk.next();
  walk.start(key_point("abc"), 2);
  EXPECT_EQ(walk.next(), key_point("abc"));
  EXPECT_EQ(walk.next(), key_point("abd"));
  EXPECT_EQ(walk.next(), Point::infinity());
}

}  // namespace
}  // namespace quillory::vanity
