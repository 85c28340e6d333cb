// Tip5 (7 rounds) on a state of 16 field elements in Montgomery form, and the address hash of a
// public key: the noun hash of [x y 1] specialised to its fixed 40-element transcript.
alias Tip5State = array<U64, 16>;
alias Digest = array<U64, 5>;

// The byte substitution acts on the stored (Montgomery) value's eight bytes.
fn tip5_lookup(x: U64) -> U64 {
  var lo = 0u;
  var hi = 0u;
  for (var b = 0u; b < 4u; b = b + 1u) {
    lo = lo | (TIP5_LOOKUP[(x.x >> (8u * b)) & 0xffu] << (8u * b));
    hi = hi | (TIP5_LOOKUP[(x.y >> (8u * b)) & 0xffu] << (8u * b));
  }
  return U64(lo, hi);
}

// x^7 of the stored value; R^6 = 1, so this is the Montgomery form of the plain power.
fn tip5_power7(x: U64) -> U64 {
  let x2 = gl_square(x);
  let x3 = gl_mul(x2, x);
  let x4 = gl_square(x2);
  return gl_mul(x4, x3);
}

// Adds c·x (c below 2^16, x any 64-bit word) to a 96-bit sum (least significant word first).
fn mds_accumulate(sum: vec3<u32>, c: u32, x: U64) -> vec3<u32> {
  let lo = mul32(c, x.x);
  let hi = mul32(c, x.y);
  var s0 = sum.x + lo.x;
  var carry = select(0u, 1u, s0 < lo.x);
  var s1 = sum.y + carry;
  var carry2 = select(0u, 1u, s1 < carry);
  let t1 = s1 + lo.y;
  carry2 = carry2 + select(0u, 1u, t1 < lo.y);
  let u1 = t1 + hi.x;
  carry2 = carry2 + select(0u, 1u, u1 < hi.x);
  return vec3<u32>(s0, u1, sum.z + hi.y + carry2);
}

fn tip5_permute(state: Tip5State) -> Tip5State {
  var s = state;
  var t: Tip5State;
  for (var round = 0u; round < 7u; round = round + 1u) {
    for (var i = 0u; i < 4u; i = i + 1u) {
      t[i] = tip5_lookup(s[i]);
    }
    for (var i = 4u; i < 16u; i = i + 1u) {
      t[i] = tip5_power7(s[i]);
    }
    // state'[i] = sum over j of MDS[(j - i) mod 16] · t[j], MDS being the first row.
    for (var i = 0u; i < 16u; i = i + 1u) {
      var sum = vec3<u32>(0u, 0u, 0u);
      for (var j = 0u; j < 16u; j = j + 1u) {
        sum = mds_accumulate(sum, TIP5_MDS_ROW[(j + 16u - i) & 15u], t[j]);
      }
      s[i] = gl_add(gl_reduce(vec4<u32>(sum, 0u)), TIP5_ROUND_CONSTANTS[16u * round + i]);
    }
  }
  return s;
}

// Element i of the address transcript: 13, x0..x5, y0..y5, 1, the 24 Dyck bits, then the
// sponge's padding 1 and a 0.
fn pkh_transcript(point: Affine, i: u32) -> U64 {
  if (i == 0u) {
    return U64(13u, 0u);
  }
  if (i <= 6u) {
    return point.x[i - 1u];
  }
  if (i <= 12u) {
    return point.y[i - 7u];
  }
  if (i == 13u || i == 38u) {
    return ONE64;
  }
  if (i < 38u) {
    return U64((PKH_DYCK >> (i - 14u)) & 1u, 0u);
  }
  return ZERO64;
}

// Four blocks of ten absorbed by overwriting the rate (in Montgomery form), each followed by
// the permutation; the digest is the first five elements converted back.
fn hash_point(point: Affine) -> Digest {
  var s: Tip5State;
  for (var i = 0u; i < 16u; i = i + 1u) {
    s[i] = ZERO64;
  }
  for (var block = 0u; block < 4u; block = block + 1u) {
    for (var i = 0u; i < 10u; i = i + 1u) {
      s[i] = gl_mul(pkh_transcript(point, 10u * block + i), MONT_R);
    }
    s = tip5_permute(s);
  }
  var d: Digest;
  for (var i = 0u; i < 5u; i = i + 1u) {
    d[i] = gl_mul(s[i], MONT_R_INV);
  }
  return d;
}
