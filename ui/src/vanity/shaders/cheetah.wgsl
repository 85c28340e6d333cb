// The sextic extension F(p^6) = F(p)[u] / (u^6 - 7), coefficient of 1 first, and affine points
// of the Cheetah curve y^2 = x^3 + x + (395 + u) over it.
alias F6 = array<U64, 6>;

struct Affine {
  x: F6,
  y: F6,
}

fn f6_zero() -> F6 {
  return F6(ZERO64, ZERO64, ZERO64, ZERO64, ZERO64, ZERO64);
}

fn f6_one() -> F6 {
  return F6(ONE64, ZERO64, ZERO64, ZERO64, ZERO64, ZERO64);
}

fn f6_is_zero(a: F6) -> bool {
  var bits = 0u;
  for (var i = 0u; i < 6u; i = i + 1u) {
    bits = bits | a[i].x | a[i].y;
  }
  return bits == 0u;
}

fn f6_eq(a: F6, b: F6) -> bool {
  var same = true;
  for (var i = 0u; i < 6u; i = i + 1u) {
    same = same && eq64(a[i], b[i]);
  }
  return same;
}

fn f6_add(a: F6, b: F6) -> F6 {
  var r: F6;
  for (var i = 0u; i < 6u; i = i + 1u) {
    r[i] = gl_add(a[i], b[i]);
  }
  return r;
}

fn f6_sub(a: F6, b: F6) -> F6 {
  var r: F6;
  for (var i = 0u; i < 6u; i = i + 1u) {
    r[i] = gl_sub(a[i], b[i]);
  }
  return r;
}

fn f6_scale(a: F6, k: U64) -> F6 {
  var r: F6;
  for (var i = 0u; i < 6u; i = i + 1u) {
    r[i] = gl_mul(a[i], k);
  }
  return r;
}

// Schoolbook product into 11 terms, then term i >= 6 folded into term i - 6 times 7.
fn f6_mul(a: F6, b: F6) -> F6 {
  var t: array<U64, 11>;
  for (var k = 0u; k < 11u; k = k + 1u) {
    t[k] = ZERO64;
  }
  for (var i = 0u; i < 6u; i = i + 1u) {
    for (var j = 0u; j < 6u; j = j + 1u) {
      t[i + j] = gl_add(t[i + j], gl_mul(a[i], b[j]));
    }
  }
  var r: F6;
  for (var i = 0u; i < 6u; i = i + 1u) {
    r[i] = t[i];
  }
  for (var i = 0u; i < 5u; i = i + 1u) {
    r[i] = gl_add(r[i], gl_mul(t[i + 6u], U64(7u, 0u)));
  }
  return r;
}

fn f6_square(a: F6) -> F6 {
  return f6_mul(a, a);
}

// a^(p^k): coefficient i times w^(i·k mod 6), w = 7^((p - 1) / 6).
fn f6_frobenius(a: F6, k: u32) -> F6 {
  var r: F6;
  for (var i = 0u; i < 6u; i = i + 1u) {
    r[i] = gl_mul(a[i], F6_FROBENIUS[(i * k) % 6u]);
  }
  return r;
}

// The inverse through the norm: a^-1 = (a^p · a^p^2 ··· a^p^5) / N(a), N(a) in the base field.
// The inverse of zero is zero.
fn f6_inv(a: F6) -> F6 {
  var conjugates = f6_frobenius(a, 1u);
  for (var k = 2u; k < 6u; k = k + 1u) {
    conjugates = f6_mul(conjugates, f6_frobenius(a, k));
  }
  let norm = f6_mul(a, conjugates)[0];
  return f6_scale(conjugates, gl_inv(norm));
}

fn generator_x() -> F6 {
  return F6(CHEETAH_GX[0], CHEETAH_GX[1], CHEETAH_GX[2], CHEETAH_GX[3], CHEETAH_GX[4], CHEETAH_GX[5]);
}

fn generator_y() -> F6 {
  return F6(CHEETAH_GY[0], CHEETAH_GY[1], CHEETAH_GY[2], CHEETAH_GY[3], CHEETAH_GY[4], CHEETAH_GY[5]);
}
