/*
 * Derives public-key hashes and base58 text for Cheetah curve points, and builds points from six
 * decimal limbs per coordinate. Decimal input is first parsed into a finite Point. It is then
 * either hashed and base58-encoded, or round-tripped through the byte codec, which adds curve and
 * subgroup checks, and rendered as point text.
 */
#include "quillory/chain/cheetah/address.hpp"

#include <array>
#include <charconv>

#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/digest.hpp"

namespace quillory::chain::cheetah {

namespace {

// Accepts only a nonempty string of decimal digits that from_chars consumes completely and that
// fits in 64 bits. A sign, spaces, trailing text or overflow all fail, and the error names the
// coordinate.
Result<uint64_t> parse_limb(const std::string& text, const char* which) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    return fail(std::string("invalid u64 limb in ") + which);
  }
  return value;
}

}  // namespace

Digest public_key_hash(const Point& p) {
  // The 38 words are the fixed word 13, x limbs 0..5, y limbs 0..5, a flag that is 0 for infinity
  // and 1 otherwise, and then the 24 kPublicKeyDyck words.
  std::array<uint64_t, 38> transcript{};
  transcript[0] = 13;
  for (int i = 0; i < 6; ++i) {
    transcript[1 + i] = p.x.c[i];
    transcript[7 + i] = p.y.c[i];
  }
  transcript[13] = p.inf ? 0 : 1;
  for (int i = 0; i < 24; ++i) transcript[14 + i] = kPublicKeyDyck[i];
  return hash_varlen(transcript);
}

std::string address_text(const Point& p) { return to_b58(public_key_hash(p)); }

bool is_valid_pkh(std::string_view text) { return from_b58(text).ok(); }

Result<Point> point_from_decimal(std::span<const std::string> x, std::span<const std::string> y) {
  if (x.size() != 6 || y.size() != 6) return fail("expected 6 limbs for x and y");
  Point p{F6::zero(), F6::zero(), false};
  for (int i = 0; i < 6; ++i) {
    auto xi = parse_limb(x[i], "x");
    if (!xi.ok()) return xi.error();
    auto yi = parse_limb(y[i], "y");
    if (!yi.ok()) return yi.error();
    p.x.c[i] = *xi;
    p.y.c[i] = *yi;
  }
  return p;
}

Result<std::string> cheetah_pkh_b58(std::span<const std::string> x,
                                    std::span<const std::string> y) {
  auto p = point_from_decimal(x, y);
  if (!p.ok()) return p.error();
  // Only basedness is checked here. Unlike cheetah_point_b58, the point is hashed without any
  // curve or subgroup test.
  for (int i = 0; i < 6; ++i) {
    if (!gl::based(p->x.c[i]) || !gl::based(p->y.c[i])) {
      return fail("noun contains an unbased atom");
    }
  }
  return address_text(*p);
}

Result<std::string> cheetah_point_b58(std::span<const std::string> x,
                                      std::span<const std::string> y) {
  auto p = point_from_decimal(x, y);
  if (!p.ok()) return p.error();
  // The byte round trip runs point_from_bytes, which rejects unbased limbs, points off the curve
  // and points outside the subgroup.
  auto checked = point_from_bytes(point_bytes(*p));
  if (!checked.ok()) return checked.error();
  return point_text(*checked);
}

}  // namespace quillory::chain::cheetah
