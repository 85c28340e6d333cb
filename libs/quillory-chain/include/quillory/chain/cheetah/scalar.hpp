#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// 256-bit integers and arithmetic modulo the Cheetah group order n. Operations on values that
// may be secret (private keys, nonces) run without branches on the data.
namespace quillory::chain::cheetah {

struct Scalar {
  std::array<uint64_t, 4> w{};  // little-endian 64-bit words
  bool operator==(const Scalar&) const = default;
  bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  static constexpr Scalar from_u64(uint64_t v) { return {{v, 0, 0, 0}}; }
};

// n = 0x7af2599b3b3f22d0563fbf0f990a37b5327aa72330157722d443623eaed4accf
inline constexpr Scalar kOrder = {
    {0xd443623eaed4accfULL, 0x327aa72330157722ULL, 0x563fbf0f990a37b5ULL, 0x7af2599b3b3f22d0ULL}};

Scalar scalar_from_be(std::span<const uint8_t, 32> bytes);
void scalar_to_be(const Scalar& s, std::span<uint8_t, 32> out);
// Hexadecimal text (no prefix, at most 64 digits); nullopt if not hex.
std::optional<Scalar> scalar_from_hex(std::string_view hex);

bool scalar_less(const Scalar& a, const Scalar& b);  // constant time
bool below_order(const Scalar& a);                   // a < n, constant time

// a mod n for any 256-bit a (at most two subtractions, done unconditionally).
Scalar reduce_mod_order(const Scalar& a);
// (a + b) mod n and (a · b) mod n for a, b < n.
Scalar add_mod_order(const Scalar& a, const Scalar& b);
Scalar mul_mod_order(const Scalar& a, const Scalar& b);

// T(d): (d0 + d1·p + d2·p^2 + d3·p^3) mod n, the chain's digest-to-scalar rule (d4 unused).
Scalar digest_to_scalar(std::span<const uint64_t, 5> digest);

// The chain's 32-bit limb tuple ("t8"), least significant first.
using T8 = std::array<uint64_t, 8>;
T8 scalar_to_t8(const Scalar& s);
// The chain's variable-width rebuild: each limb occupies as many 32-bit blocks as it needs, a
// zero limb none. nullopt when the result does not fit in 256 bits.
std::optional<Scalar> t8_to_scalar(const T8& limbs);
// True when the rebuild of scalar_to_t8(s) gives s back (no zero limb below the top one).
bool survives_limb_rebuild(const Scalar& s);

}  // namespace quillory::chain::cheetah
