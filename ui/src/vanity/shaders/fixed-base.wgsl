// scalar·G from the generator table: 64 four-bit windows, least significant first; window w
// with digit d != 0 adds entry (w, d) = d·16^w·G to a Jacobian accumulator. A Jacobian point
// (X, Y, Z) stands for (X/Z^2, Y/Z^3); Z = 0 is the point at infinity.
struct Jacobian {
  x: F6,
  y: F6,
  z: F6,
}

const TABLE_ENTRY_WORDS = 24u;

fn table_entry(window: u32, digit: u32) -> Affine {
  let base = (16u * window + digit) * TABLE_ENTRY_WORDS;
  var p: Affine;
  for (var i = 0u; i < 6u; i = i + 1u) {
    p.x[i] = U64(generator_table[base + 2u * i], generator_table[base + 2u * i + 1u]);
    p.y[i] = U64(generator_table[base + 12u + 2u * i], generator_table[base + 13u + 2u * i]);
  }
  return p;
}

fn f6_twice(a: F6) -> F6 {
  return f6_add(a, a);
}

// dbl-2007-bl with a = 1.
fn jacobian_double(p: Jacobian) -> Jacobian {
  let xx = f6_square(p.x);
  let yy = f6_square(p.y);
  let yyyy = f6_square(yy);
  let zz = f6_square(p.z);
  let s = f6_twice(f6_sub(f6_sub(f6_square(f6_add(p.x, yy)), xx), yyyy));
  let m = f6_add(f6_add(f6_twice(xx), xx), f6_square(zz));
  let t = f6_sub(f6_square(m), f6_twice(s));
  let yyyy8 = f6_twice(f6_twice(f6_twice(yyyy)));
  var r: Jacobian;
  r.x = t;
  r.y = f6_sub(f6_mul(m, f6_sub(s, t)), yyyy8);
  r.z = f6_sub(f6_sub(f6_square(f6_add(p.y, p.z)), yy), zz);
  return r;
}

// madd-2007-bl: p + q for an affine q; doubling when they coincide, infinity when opposite.
fn jacobian_add_affine(p: Jacobian, q: Affine) -> Jacobian {
  if (f6_is_zero(p.z)) {
    return Jacobian(q.x, q.y, f6_one());
  }
  let z1z1 = f6_square(p.z);
  let u2 = f6_mul(q.x, z1z1);
  let s2 = f6_mul(f6_mul(q.y, p.z), z1z1);
  let h = f6_sub(u2, p.x);
  let r = f6_twice(f6_sub(s2, p.y));
  if (f6_is_zero(h)) {
    if (f6_is_zero(r)) {
      return jacobian_double(p);
    }
    return Jacobian(f6_one(), f6_one(), f6_zero());
  }
  let hh = f6_square(h);
  let i = f6_twice(f6_twice(hh));
  let j = f6_mul(h, i);
  let v = f6_mul(p.x, i);
  var out: Jacobian;
  out.x = f6_sub(f6_sub(f6_square(r), j), f6_twice(v));
  out.y = f6_sub(f6_mul(r, f6_sub(v, out.x)), f6_twice(f6_mul(p.y, j)));
  out.z = f6_sub(f6_sub(f6_square(f6_add(p.z, h)), z1z1), hh);
  return out;
}

// The scalar as four 64-bit words, most significant first.
fn scalar_nibble(scalar: array<U64, 4>, window: u32) -> u32 {
  let word = scalar[3u - window / 16u];
  let bit = (window % 16u) * 4u;
  if (bit < 32u) {
    return (word.x >> bit) & 15u;
  }
  return (word.y >> (bit - 32u)) & 15u;
}

fn fixed_base_multiply(scalar: array<U64, 4>) -> Jacobian {
  var acc = Jacobian(f6_one(), f6_one(), f6_zero());
  for (var w = 0u; w < 64u; w = w + 1u) {
    let digit = scalar_nibble(scalar, w);
    if (digit != 0u) {
      acc = jacobian_add_affine(acc, table_entry(w, digit));
    }
  }
  return acc;
}

fn to_affine(p: Jacobian) -> Affine {
  let zi = f6_inv(p.z);
  let zi2 = f6_square(zi);
  return Affine(f6_mul(p.x, zi2), f6_mul(f6_mul(p.y, zi2), zi));
}
