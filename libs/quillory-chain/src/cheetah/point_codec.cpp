/*
 * Serializes Cheetah points to a 97-byte form, base58 text and two noun shapes, and parses bytes
 * or text back into points. point_from_text decodes base58 and hands the bytes to
 * point_from_bytes, which does all the validation. Every failure is reported with the same
 * "Invalid public key" message.
 */
#include "quillory/chain/cheetah/point_codec.hpp"

#include <algorithm>
#include <vector>

#include "quillory/base58.hpp"

namespace quillory::chain::cheetah {

namespace {

// Writes v most significant byte first. For example, 0x0102030405060708 puts 0x01 at out[0] and
// 0x08 at out[7].
void put_be64(uint8_t* out, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) out[i] = static_cast<uint8_t>(v);
}

uint64_t get_be64(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | in[i];
  return v;
}

Error invalid_public_key() { return fail("Invalid public key"); }

}  // namespace

PointBytes point_bytes(const Point& p) {
  PointBytes out{};
  // Byte 0 is the tag 0x01. Bytes 1..48 hold the y limbs from c[5] down to c[0], and bytes 49..96
  // hold the x limbs the same way. The infinity flag is not stored.
  out[0] = 0x01;
  for (int i = 0; i < 6; ++i) {
    put_be64(out.data() + 1 + 8 * i, p.y.c[5 - i]);
    put_be64(out.data() + 49 + 8 * i, p.x.c[5 - i]);
  }
  return out;
}

Result<Point> point_from_bytes(std::span<const uint8_t> bytes) {
  if (bytes.size() != 97 || bytes[0] != 0x01) return invalid_public_key();
  Point p{F6::zero(), F6::zero(), false};
  for (int i = 0; i < 6; ++i) {
    p.y.c[5 - i] = get_be64(bytes.data() + 1 + 8 * i);
    p.x.c[5 - i] = get_be64(bytes.data() + 49 + 8 * i);
  }
  for (int i = 0; i < 6; ++i) {
    if (!gl::based(p.x.c[i]) || !gl::based(p.y.c[i])) return invalid_public_key();
  }
  // on_curve returns false for the point at infinity, so every accepted point is finite.
  if (!on_curve(p) || !in_subgroup(p)) return invalid_public_key();
  return p;
}

std::string point_text(const Point& p) { return quillory::base58_encode(point_bytes(p)); }

Result<Point> point_from_text(std::string_view text) {
  auto bytes = quillory::base58_decode(text);
  if (!bytes) return invalid_public_key();
  return point_from_bytes(*bytes);
}

Noun point_noun(Arena& arena, const Point& p) {
  auto six = [&arena](const F6& f) {
    return arena.tuple({arena.atom(f.c[0]), arena.atom(f.c[1]), arena.atom(f.c[2]),
                        arena.atom(f.c[3]), arena.atom(f.c[4]), arena.atom(f.c[5])});
  };
  // The flag atom is 0 for infinity and 1 for a finite point, the same mapping that to_pubkey and
  // public_key_hash use.
  return arena.tuple({six(p.x), six(p.y), arena.atom(p.inf ? 0 : 1)});
}

Noun point_atom(Arena& arena, const Point& p) {
  PointBytes bytes = point_bytes(p);
  // After the reversal, the 0x01 tag is the last byte handed to atom_from_bytes.
  std::reverse(bytes.begin(), bytes.end());
  return arena.atom_from_bytes(bytes);
}

}  // namespace quillory::chain::cheetah
