#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/chain/tip5.hpp"
#include "quillory/result.hpp"

// Addresses: the public-key hash (PKH) of a Cheetah point and its base58 text.
namespace quillory::chain::cheetah {

// The Dyck word of the public-key tree [[x0 .. x5] [[y0 .. y5] 1]]: 0 on entering a cell, 1
// between its head and tail. It follows the coordinates in the address transcript.
inline constexpr std::array<uint64_t, 24> kPublicKeyDyck = {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1,
                                                            0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};

// The noun hash of [x y 1], computed straight from its fixed 38-element transcript.
Digest public_key_hash(const Point& p);
std::string address_text(const Point& p);

// True when the text is a canonical digest text (value below p^5, re-encodes identically).
bool is_valid_pkh(std::string_view text);

// Address text and point text from coefficients given as six decimal strings each. Fail with
// "expected 6 limbs for x and y", "invalid u64 limb in x" / "... in y"; a limb of p or more
// fails as "noun contains an unbased atom"; a point text needs a valid key ("Invalid public key").
Result<std::string> cheetah_pkh_b58(std::span<const std::string> x, std::span<const std::string> y);
Result<std::string> cheetah_point_b58(std::span<const std::string> x,
                                      std::span<const std::string> y);

// Reads six decimal strings into the coordinates of a (not yet validated) finite point.
Result<Point> point_from_decimal(std::span<const std::string> x, std::span<const std::string> y);

}  // namespace quillory::chain::cheetah
