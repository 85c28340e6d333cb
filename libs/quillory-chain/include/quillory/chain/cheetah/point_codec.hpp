#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

// The byte, text and noun forms of a Cheetah public key.
namespace quillory::chain::cheetah {

using PointBytes = std::array<uint8_t, 97>;

// 0x01, then y5..y0, x5..x0 as 8-byte big-endian words. The point must be finite.
PointBytes point_bytes(const Point& p);
// Strict: exactly 97 bytes, leading 0x01, every word below p, on the curve and in G's subgroup.
// Fails with "Invalid public key".
Result<Point> point_from_bytes(std::span<const uint8_t> bytes);

// The point text: base58 of the point bytes (132 characters).
std::string point_text(const Point& p);
Result<Point> point_from_text(std::string_view text);

// [[x0 .. x5] [[y0 .. y5] 1]], the public key as the chain hashes it (1 = not infinity).
Noun point_noun(Arena& arena, const Point& p);
// The point as the atom whose big-endian bytes are the point bytes (key stores, exports).
Noun point_atom(Arena& arena, const Point& p);

}  // namespace quillory::chain::cheetah
