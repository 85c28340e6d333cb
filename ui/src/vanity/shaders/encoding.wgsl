// The base-58 digits of a digest's integer N = d0 + d1·p + ... + d4·p^4, and the prefix test
// against the config's masks. N is held as 20 limbs of 16 bits, least significant first, so
// that every intermediate of the division by 58 fits in 32 bits.
const LIMBS = 20u;
const MAX_DIGITS = 55u;

struct Digits {
  count: u32,
  // Least significant first.
  d: array<u32, 55>,
}

// N · p + x, where p·N = N·2^64 - N·2^32 + N (limb sequence of p: 1, 0, 65535, 65535).
fn limbs_mul_p_add(n: array<u32, 20>, x: U64) -> array<u32, 20> {
  var out: array<u32, 20>;
  var carry = 0i;
  let add = array<u32, 4>(x.x & 0xffffu, x.x >> 16u, x.y & 0xffffu, x.y >> 16u);
  for (var k = 0u; k < LIMBS; k = k + 1u) {
    var v = carry + i32(n[k]);
    if (k >= 4u) {
      v = v + i32(n[k - 4u]);
    }
    if (k >= 2u) {
      v = v - i32(n[k - 2u]);
    }
    if (k < 4u) {
      v = v + i32(add[k]);
    }
    out[k] = u32(v) & 0xffffu;
    carry = v >> 16u;
  }
  return out;
}

fn digest_digits(d: Digest) -> Digits {
  var n: array<u32, 20>;
  for (var k = 0u; k < LIMBS; k = k + 1u) {
    n[k] = 0u;
  }
  for (var i = 0i; i < 5i; i = i + 1i) {
    n = limbs_mul_p_add(n, d[4i - i]);
  }
  var out: Digits;
  out.count = 0u;
  loop {
    var rem = 0u;
    var nonzero = 0u;
    for (var k = 0i; k < i32(LIMBS); k = k + 1i) {
      let cur = (rem << 16u) | n[19i - k];
      n[19i - k] = cur / 58u;
      rem = cur % 58u;
      nonzero = nonzero | n[19i - k];
    }
    out.d[out.count] = rem;
    out.count = out.count + 1u;
    if (nonzero == 0u || out.count == MAX_DIGITS) {
      break;
    }
  }
  return out;
}

// Digit i of the window starting `start` digits after the most significant one is allowed.
fn window_matches(digits: Digits, start: u32, length: u32) -> bool {
  for (var i = 0u; i < length; i = i + 1u) {
    let digit = digits.d[digits.count - 1u - start - i];
    let word = config[4u + 2u * i + digit / 32u];
    if (((word >> (digit % 32u)) & 1u) == 0u) {
      return false;
    }
  }
  return true;
}

// Config word 2 is the prefix length, word 3 the mode: 0 prefix, 1 suffix, 2 substring.
fn digest_matches(d: Digest) -> bool {
  let digits = digest_digits(d);
  let length = config[2];
  if (length == 0u || digits.count < length) {
    return false;
  }
  let mode = config[3];
  if (mode == 1u) {
    return window_matches(digits, digits.count - length, length);
  }
  if (mode == 2u) {
    for (var start = 0u; start + length <= digits.count; start = start + 1u) {
      if (window_matches(digits, start, length)) {
        return true;
      }
    }
    return false;
  }
  return window_matches(digits, 0u, length);
}
