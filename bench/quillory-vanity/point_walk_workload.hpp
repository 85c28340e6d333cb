#pragma once

#include <cstddef>
#include <cstdint>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/vanity/parallel_search.hpp"
#include "quillory/vanity/point_search.hpp"
#include "quillory/vanity/prefix.hpp"

// The CPU point walk for the native and WebAssembly benchmarks: the search's batched walk against
// the reference it replaced, adding G with the chain's affine addition (one inversion per point).
namespace quillory::bench {

inline constexpr const char* kPointWalkStartHex =
    "0f3c5a11d2e47b6890abcdef1234567890fedcba0987654321deadbeefcafe01";

inline chain::cheetah::Point point_walk_start() {
  return chain::cheetah::mul_generator(*chain::cheetah::scalar_from_hex(kPointWalkStartHex));
}

// The reference candidate step: address of the point, then the point + G.
class PlainPointWalk {
 public:
  PlainPointWalk() : point_(point_walk_start()), masks_(vanity::unmatchable_masks()) {}
  bool candidate() {
    const bool hit =
        vanity::address_matches(masks_, chain::to_b58(chain::cheetah::public_key_hash(point_)));
    step();
    return hit;
  }
  void step() { point_ = chain::cheetah::add(point_, chain::cheetah::generator()); }
  const chain::cheetah::Point& point() const { return point_; }

 private:
  chain::cheetah::Point point_;
  vanity::PrefixMasks masks_;
};

// The search's own walk over lane 0, never matching.
class SearchPointWalk {
 public:
  SearchPointWalk() : search_(vanity::unmatchable_masks()) {
    vanity::Seed seed{};
    chain::cheetah::scalar_to_be(*chain::cheetah::scalar_from_hex(kPointWalkStartHex), seed);
    (void)search_.reset(1);
    (void)search_.set_seed(0, seed);
    (void)search_.cpu_start();
  }
  std::size_t candidates(std::size_t count) { return search_.cpu_batch(count).tested; }

 private:
  vanity::PointSearch search_;
};

}  // namespace quillory::bench
