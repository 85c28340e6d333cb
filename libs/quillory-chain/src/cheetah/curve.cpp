#include "quillory/chain/cheetah/curve.hpp"

#include <array>
#include <vector>

namespace quillory::chain::cheetah {

namespace {

// Jacobian coordinates: (X, Y, Z) stands for (X/Z^2, Y/Z^3); Z = 0 is the point at infinity.
struct Jacobian {
  F6 X = F6::one();
  F6 Y = F6::one();
  F6 Z = F6::zero();
  bool is_infinity() const { return Z.is_zero(); }
};

Jacobian to_jacobian(const Point& p) {
  if (p.inf) return {};
  return {p.x, p.y, F6::one()};
}

Point to_affine(const Jacobian& j) {
  if (j.is_infinity()) return Point::infinity();
  F6 z_inv = inverse(j.Z);
  F6 z_inv2 = square(z_inv);
  return {j.X * z_inv2, j.Y * z_inv2 * z_inv, false};
}

// dbl-2007-bl with a = 1. Y = 0 gives Z3 = 0, the point at infinity, as the chain's rule does.
Jacobian jacobian_double(const Jacobian& p) {
  F6 xx = square(p.X);
  F6 yy = square(p.Y);
  F6 yyyy = square(yy);
  F6 zz = square(p.Z);
  F6 s = twice(square(p.X + yy) - xx - yyyy);
  F6 m = twice(xx) + xx + square(zz);
  F6 x3 = square(m) - twice(s);
  F6 eight_yyyy = twice(twice(twice(yyyy)));
  return {x3, m * (s - x3) - eight_yyyy, square(p.Y + p.Z) - yy - zz};
}

// add-2007-bl with its exceptional cases resolved: equal points double, opposite points give
// infinity. For public data only (the branches depend on the points).
Jacobian jacobian_add(const Jacobian& p, const Jacobian& q) {
  if (p.is_infinity()) return q;
  if (q.is_infinity()) return p;
  F6 z1z1 = square(p.Z);
  F6 z2z2 = square(q.Z);
  F6 u1 = p.X * z2z2;
  F6 u2 = q.X * z1z1;
  F6 s1 = p.Y * q.Z * z2z2;
  F6 s2 = q.Y * p.Z * z1z1;
  F6 h = u2 - u1;
  F6 r = twice(s2 - s1);
  if (h.is_zero()) return r.is_zero() ? jacobian_double(p) : Jacobian{};
  F6 i = square(twice(h));
  F6 j = h * i;
  F6 v = u1 * i;
  F6 x3 = square(r) - j - twice(v);
  F6 y3 = r * (v - x3) - twice(s1 * j);
  F6 z3 = (square(p.Z + q.Z) - z1z1 - z2z2) * h;
  return {x3, y3, z3};
}

// madd-2007-bl: p + q with q affine (Z = 1), assuming p != ±q and p finite.
Jacobian jacobian_add_affine(const Jacobian& p, const F6& qx, const F6& qy) {
  F6 z1z1 = square(p.Z);
  F6 u2 = qx * z1z1;
  F6 s2 = qy * p.Z * z1z1;
  F6 h = u2 - p.X;
  F6 hh = square(h);
  F6 i = twice(twice(hh));
  F6 j = h * i;
  F6 r = twice(s2 - p.Y);
  F6 v = p.X * i;
  F6 x3 = square(r) - j - twice(v);
  F6 y3 = r * (v - x3) - twice(p.Y * j);
  F6 z3 = square(p.Z + h) - z1z1 - hh;
  return {x3, y3, z3};
}

Jacobian select(uint64_t cond, const Jacobian& a, const Jacobian& b) {
  return {cheetah::select(cond, a.X, b.X), cheetah::select(cond, a.Y, b.Y),
          cheetah::select(cond, a.Z, b.Z)};
}

// The fixed-base table: window i holds d·16^i·G for d = 1..15, affine.
constexpr int kWindowBits = 4;
constexpr int kWindows = 256 / kWindowBits;
constexpr int kEntries = (1 << kWindowBits) - 1;

struct AffineEntry {
  F6 x;
  F6 y;
};

struct GeneratorTable {
  std::vector<AffineEntry> entries;  // kWindows × kEntries
  GeneratorTable() : entries(static_cast<std::size_t>(kWindows * kEntries)) {
    Jacobian base = to_jacobian(generator());
    for (int window = 0; window < kWindows; ++window) {
      Jacobian multiple = base;
      for (int d = 1; d <= kEntries; ++d) {
        Point affine = to_affine(multiple);
        entries[static_cast<std::size_t>(window * kEntries + d - 1)] = {affine.x, affine.y};
        multiple = jacobian_add(multiple, base);
      }
      base = multiple;  // 16 · (16^window · G)
    }
  }
};

const GeneratorTable& generator_table() {
  static const GeneratorTable table;
  return table;
}

}  // namespace

const Point& generator() {
  static const Point g = {{{0x263A588F4B0118A1ULL, 0x7757A0BCB26A142DULL, 0x9215ADFC1E925890ULL,
                            0x430AAD2CE14759A4ULL, 0x0534ECE54DE4B2C8ULL, 0xB39050F01F7B1F33ULL}},
                          {{0xD57F0D0D47482534ULL, 0x26821D894FA8EA0FULL, 0xC77F564783EF13A1ULL,
                            0x949C360784284EC2ULL, 0xB7040BD639EF3CC4ULL, 0x8AA635F2719D255FULL}},
                          false};
  return g;
}

Point negate(const Point& p) { return {p.x, -p.y, p.inf}; }

Point add(const Point& p, const Point& q) {
  if (p.inf) return q;
  if (q.inf) return p;
  if (p == negate(q)) return Point::infinity();
  if (p == q) return dbl(p);
  F6 lambda = (p.y - q.y) / (p.x - q.x);
  F6 x3 = square(lambda) - p.x - q.x;
  return {x3, lambda * (p.x - x3) - p.y, false};
}

Point dbl(const Point& p) {
  if (p.inf || p.y.is_zero()) return Point::infinity();
  F6 lambda = (twice(square(p.x)) + square(p.x) + F6::one()) / twice(p.y);
  F6 x3 = square(lambda) - twice(p.x);
  return {x3, lambda * (p.x - x3) - p.y, false};
}

Point mul(std::span<const uint64_t> k, const Point& p) {
  // 4-bit windows from the top, over the multiples 1·P .. 15·P. The general addition resolves
  // equal and opposite points exactly, so any point and any scalar length give k·P.
  std::array<Jacobian, 16> multiples;
  multiples[1] = to_jacobian(p);
  for (int d = 2; d < 16; ++d) multiples[d] = jacobian_add(multiples[d - 1], multiples[1]);
  Jacobian acc;
  std::size_t top = k.size();
  while (top > 0 && k[top - 1] == 0) --top;
  for (std::size_t word = top; word-- > 0;) {
    for (int shift = 60; shift >= 0; shift -= 4) {
      for (int i = 0; i < 4; ++i) acc = jacobian_double(acc);
      const auto digit = static_cast<std::size_t>((k[word] >> shift) & 0xF);
      if (digit != 0) acc = jacobian_add(acc, multiples[digit]);
    }
  }
  return to_affine(acc);
}

Point mul_generator(const Scalar& k) {
  const auto& table = generator_table();
  Jacobian acc;
  uint64_t acc_is_infinity = 1;
  for (int window = 0; window < kWindows; ++window) {
    auto digit = (k.w[window / 16] >> (kWindowBits * (window % 16))) & 0xF;
    // Read every entry of the window; keep the one that matches the digit.
    AffineEntry entry{F6::one(), F6::one()};
    for (int d = 1; d <= kEntries; ++d) {
      const auto& candidate = table.entries[static_cast<std::size_t>(window * kEntries + d - 1)];
      uint64_t hit = static_cast<uint64_t>(static_cast<uint64_t>(d) == digit);
      entry.x = select(hit, entry.x, candidate.x);
      entry.y = select(hit, entry.y, candidate.y);
    }
    // With unsigned digits and k < n the partial sum never equals ±entry, so the only special
    // cases are an empty accumulator and a zero digit.
    Jacobian sum = jacobian_add_affine(acc, entry.x, entry.y);
    Jacobian as_first = {entry.x, entry.y, F6::one()};
    uint64_t digit_nonzero = static_cast<uint64_t>(digit != 0);
    Jacobian next = select(acc_is_infinity, sum, as_first);
    acc = select(digit_nonzero, acc, next);
    acc_is_infinity &= digit_nonzero ^ 1;
  }
  return to_affine(acc);
}

bool on_curve(const Point& p) {
  if (p.inf) return false;
  return square(p.y) == square(p.x) * p.x + p.x + kCurveB;
}

bool in_subgroup(const Point& p) { return mul(kOrder, p) == Point::infinity(); }

}  // namespace quillory::chain::cheetah
