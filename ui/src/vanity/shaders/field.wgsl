// 64-bit words as (low, high) pairs of 32-bit words, and the Goldilocks field p = 2^64 - 2^32 + 1
// on canonical values (below p). Only 32-bit integer arithmetic is used.
alias U64 = vec2<u32>;

const P = U64(1u, 0xffffffffu);
const EPSILON = U64(0xffffffffu, 0u); // 2^64 mod p
const ZERO64 = U64(0u, 0u);
const ONE64 = U64(1u, 0u);

fn lt64(a: U64, b: U64) -> bool {
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

fn eq64(a: U64, b: U64) -> bool {
  return a.x == b.x && a.y == b.y;
}

fn add64(a: U64, b: U64) -> U64 {
  let lo = a.x + b.x;
  return U64(lo, a.y + b.y + select(0u, 1u, lo < a.x));
}

// a + b and the carry out of 64 bits.
fn add64_carry(a: U64, b: U64) -> vec3<u32> {
  let lo = a.x + b.x;
  let c0 = select(0u, 1u, lo < a.x);
  let hi1 = a.y + b.y;
  let hi = hi1 + c0;
  let carry = select(0u, 1u, hi1 < a.y) | select(0u, 1u, hi < hi1);
  return vec3<u32>(lo, hi, carry);
}

fn sub64(a: U64, b: U64) -> U64 {
  return U64(a.x - b.x, a.y - b.y - select(0u, 1u, a.x < b.x));
}

// The full 64-bit product of two 32-bit words, from four 16-bit partial products.
fn mul32(a: u32, b: u32) -> U64 {
  let a0 = a & 0xffffu;
  let a1 = a >> 16u;
  let b0 = b & 0xffffu;
  let b1 = b >> 16u;
  let p00 = a0 * b0;
  let p01 = a0 * b1;
  let p10 = a1 * b0;
  let p11 = a1 * b1;
  let mid = p01 + p10;
  let mid_carry = select(0u, 0x10000u, mid < p01);
  let lo = p00 + (mid << 16u);
  let lo_carry = select(0u, 1u, lo < p00);
  return U64(lo, p11 + (mid >> 16u) + mid_carry + lo_carry);
}

// The 128-bit product of two 64-bit words, least significant word first.
fn mul64(a: U64, b: U64) -> vec4<u32> {
  let t00 = mul32(a.x, b.x);
  let t01 = mul32(a.x, b.y);
  let t10 = mul32(a.y, b.x);
  let t11 = mul32(a.y, b.y);
  var w1 = t00.y + t01.x;
  var c1 = select(0u, 1u, w1 < t01.x);
  w1 = w1 + t10.x;
  c1 = c1 + select(0u, 1u, w1 < t10.x);
  var w2 = t11.x + c1;
  var c2 = select(0u, 1u, w2 < c1);
  w2 = w2 + t01.y;
  c2 = c2 + select(0u, 1u, w2 < t01.y);
  w2 = w2 + t10.y;
  c2 = c2 + select(0u, 1u, w2 < t10.y);
  return vec4<u32>(t00.x, w1, w2, t11.y + c2);
}

fn gl_add(a: U64, b: U64) -> U64 {
  let s = add64_carry(a, b);
  let sum = U64(s.x, s.y);
  if (s.z == 1u) {
    return add64(sum, EPSILON);
  }
  if (!lt64(sum, P)) {
    return sub64(sum, P);
  }
  return sum;
}

fn gl_sub(a: U64, b: U64) -> U64 {
  if (lt64(a, b)) {
    return sub64(P, sub64(b, a));
  }
  return sub64(a, b);
}

fn gl_neg(a: U64) -> U64 {
  if (a.x == 0u && a.y == 0u) {
    return a;
  }
  return sub64(P, a);
}

// w0 + w1·2^32 + w2·2^64 + w3·2^96 mod p, with 2^64 = 2^32 - 1 and 2^96 = -1 (mod p).
fn gl_reduce(w: vec4<u32>) -> U64 {
  let lo = U64(w.x, w.y);
  let top = U64(w.w, 0u);
  var t: U64;
  if (lt64(lo, top)) {
    t = add64(lo, sub64(P, top));
  } else {
    t = sub64(lo, top);
  }
  // w2 · (2^32 - 1)
  var m = ZERO64;
  if (w.z != 0u) {
    m = U64(0u - w.z, w.z - 1u);
  }
  let s = add64_carry(t, m);
  var u = U64(s.x, s.y);
  if (s.z == 1u) {
    u = add64(u, EPSILON);
  }
  if (!lt64(u, P)) {
    u = sub64(u, P);
  }
  return u;
}

fn gl_mul(a: U64, b: U64) -> U64 {
  return gl_reduce(mul64(a, b));
}

fn gl_square(a: U64) -> U64 {
  return gl_mul(a, a);
}

// a^(p - 2): square and multiply over the bits of p - 2 = 0xfffffffeffffffff, most
// significant first; every bit is set except bit 32. The inverse of 0 is 0.
fn gl_inv(a: U64) -> U64 {
  var r = ONE64;
  for (var bit = 63i; bit >= 0i; bit = bit - 1i) {
    r = gl_square(r);
    if (bit != 32i) {
      r = gl_mul(r, a);
    }
  }
  return r;
}
