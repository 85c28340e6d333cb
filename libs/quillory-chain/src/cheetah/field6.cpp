#include "quillory/chain/cheetah/field6.hpp"

namespace quillory::chain::cheetah {

namespace {

// w = 7^((p-1)/6), so that (u^i)^(p^k) = w^(i·k) · u^i. Powers w^0..w^5.
struct FrobeniusTable {
  std::array<uint64_t, 6> w_pow{};
  FrobeniusTable() {
    uint64_t w = gl::pow(7, (gl::kP - 1) / 6);
    w_pow[0] = 1;
    for (int i = 1; i < 6; ++i) w_pow[i] = gl::mul(w_pow[i - 1], w);
  }
};

const FrobeniusTable& frobenius() {
  static const FrobeniusTable table;
  return table;
}

F6 frobenius_power(const F6& a, int k) {
  const auto& w = frobenius().w_pow;
  F6 r;
  for (int i = 0; i < 6; ++i) r.c[i] = gl::mul(a.c[i], w[(i * k) % 6]);
  return r;
}

}  // namespace

F6 inverse(const F6& a) {
  F6 conjugates = frobenius_power(a, 1);
  for (int k = 2; k < 6; ++k) conjugates = conjugates * frobenius_power(a, k);
  // N(a) = a · conjugates is a belt; only its constant coefficient is needed.
  uint64_t norm = (a * conjugates).c[0];
  return scale(conjugates, gl::inv(norm));
}

}  // namespace quillory::chain::cheetah
