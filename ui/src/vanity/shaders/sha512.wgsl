// SHA-512 on 64-bit words held as (low, high) pairs: the compression function, and HMAC of a
// 64-byte message resumed from stored inner and outer states.
alias Sha512State = array<U64, 8>;
alias Sha512Block = array<U64, 16>;

const SHA512_K = array<U64, 80>(
  U64(0xd728ae22u, 0x428a2f98u), U64(0x23ef65cdu, 0x71374491u), U64(0xec4d3b2fu, 0xb5c0fbcfu),
  U64(0x8189dbbcu, 0xe9b5dba5u), U64(0xf348b538u, 0x3956c25bu), U64(0xb605d019u, 0x59f111f1u),
  U64(0xaf194f9bu, 0x923f82a4u), U64(0xda6d8118u, 0xab1c5ed5u), U64(0xa3030242u, 0xd807aa98u),
  U64(0x45706fbeu, 0x12835b01u), U64(0x4ee4b28cu, 0x243185beu), U64(0xd5ffb4e2u, 0x550c7dc3u),
  U64(0xf27b896fu, 0x72be5d74u), U64(0x3b1696b1u, 0x80deb1feu), U64(0x25c71235u, 0x9bdc06a7u),
  U64(0xcf692694u, 0xc19bf174u), U64(0x9ef14ad2u, 0xe49b69c1u), U64(0x384f25e3u, 0xefbe4786u),
  U64(0x8b8cd5b5u, 0x0fc19dc6u), U64(0x77ac9c65u, 0x240ca1ccu), U64(0x592b0275u, 0x2de92c6fu),
  U64(0x6ea6e483u, 0x4a7484aau), U64(0xbd41fbd4u, 0x5cb0a9dcu), U64(0x831153b5u, 0x76f988dau),
  U64(0xee66dfabu, 0x983e5152u), U64(0x2db43210u, 0xa831c66du), U64(0x98fb213fu, 0xb00327c8u),
  U64(0xbeef0ee4u, 0xbf597fc7u), U64(0x3da88fc2u, 0xc6e00bf3u), U64(0x930aa725u, 0xd5a79147u),
  U64(0xe003826fu, 0x06ca6351u), U64(0x0a0e6e70u, 0x14292967u), U64(0x46d22ffcu, 0x27b70a85u),
  U64(0x5c26c926u, 0x2e1b2138u), U64(0x5ac42aedu, 0x4d2c6dfcu), U64(0x9d95b3dfu, 0x53380d13u),
  U64(0x8baf63deu, 0x650a7354u), U64(0x3c77b2a8u, 0x766a0abbu), U64(0x47edaee6u, 0x81c2c92eu),
  U64(0x1482353bu, 0x92722c85u), U64(0x4cf10364u, 0xa2bfe8a1u), U64(0xbc423001u, 0xa81a664bu),
  U64(0xd0f89791u, 0xc24b8b70u), U64(0x0654be30u, 0xc76c51a3u), U64(0xd6ef5218u, 0xd192e819u),
  U64(0x5565a910u, 0xd6990624u), U64(0x5771202au, 0xf40e3585u), U64(0x32bbd1b8u, 0x106aa070u),
  U64(0xb8d2d0c8u, 0x19a4c116u), U64(0x5141ab53u, 0x1e376c08u), U64(0xdf8eeb99u, 0x2748774cu),
  U64(0xe19b48a8u, 0x34b0bcb5u), U64(0xc5c95a63u, 0x391c0cb3u), U64(0xe3418acbu, 0x4ed8aa4au),
  U64(0x7763e373u, 0x5b9cca4fu), U64(0xd6b2b8a3u, 0x682e6ff3u), U64(0x5defb2fcu, 0x748f82eeu),
  U64(0x43172f60u, 0x78a5636fu), U64(0xa1f0ab72u, 0x84c87814u), U64(0x1a6439ecu, 0x8cc70208u),
  U64(0x23631e28u, 0x90befffau), U64(0xde82bde9u, 0xa4506cebu), U64(0xb2c67915u, 0xbef9a3f7u),
  U64(0xe372532bu, 0xc67178f2u), U64(0xea26619cu, 0xca273eceu), U64(0x21c0c207u, 0xd186b8c7u),
  U64(0xcde0eb1eu, 0xeada7dd6u), U64(0xee6ed178u, 0xf57d4f7fu), U64(0x72176fbau, 0x06f067aau),
  U64(0xa2c898a6u, 0x0a637dc5u), U64(0xbef90daeu, 0x113f9804u), U64(0x131c471bu, 0x1b710b35u),
  U64(0x23047d84u, 0x28db77f5u), U64(0x40c72493u, 0x32caab7bu), U64(0x15c9bebcu, 0x3c9ebe0au),
  U64(0x9c100d4cu, 0x431d67c4u), U64(0xcb3e42b6u, 0x4cc5d4beu), U64(0xfc657e2au, 0x597f299cu),
  U64(0x3ad6faecu, 0x5fcb6fabu), U64(0x4a475817u, 0x6c44198cu)
);
const SHA512_IV = array<U64, 8>(
  U64(0xf3bcc908u, 0x6a09e667u), U64(0x84caa73bu, 0xbb67ae85u), U64(0xfe94f82bu, 0x3c6ef372u),
  U64(0x5f1d36f1u, 0xa54ff53au), U64(0xade682d1u, 0x510e527fu), U64(0x2b3e6c1fu, 0x9b05688cu),
  U64(0xfb41bd6bu, 0x1f83d9abu), U64(0x137e2179u, 0x5be0cd19u)
);

fn rotr64(x: U64, n: u32) -> U64 {
  if (n < 32u) {
    return U64((x.x >> n) | (x.y << (32u - n)), (x.y >> n) | (x.x << (32u - n)));
  }
  let m = n - 32u;
  if (m == 0u) {
    return U64(x.y, x.x);
  }
  return U64((x.y >> m) | (x.x << (32u - m)), (x.x >> m) | (x.y << (32u - m)));
}

fn shr64(x: U64, n: u32) -> U64 {
  return U64((x.x >> n) | (x.y << (32u - n)), x.y >> n);
}

fn big_sigma0(x: U64) -> U64 {
  return rotr64(x, 28u) ^ rotr64(x, 34u) ^ rotr64(x, 39u);
}

fn big_sigma1(x: U64) -> U64 {
  return rotr64(x, 14u) ^ rotr64(x, 18u) ^ rotr64(x, 41u);
}

fn small_sigma0(x: U64) -> U64 {
  return rotr64(x, 1u) ^ rotr64(x, 8u) ^ shr64(x, 7u);
}

fn small_sigma1(x: U64) -> U64 {
  return rotr64(x, 19u) ^ rotr64(x, 61u) ^ shr64(x, 6u);
}

fn sha512_compress(state: Sha512State, block: Sha512Block) -> Sha512State {
  var w = block;
  var a = state[0];
  var b = state[1];
  var c = state[2];
  var d = state[3];
  var e = state[4];
  var f = state[5];
  var g = state[6];
  var h = state[7];
  for (var t = 0u; t < 80u; t = t + 1u) {
    if (t >= 16u) {
      w[t & 15u] = add64(add64(small_sigma1(w[(t - 2u) & 15u]), w[(t - 7u) & 15u]),
                         add64(small_sigma0(w[(t - 15u) & 15u]), w[t & 15u]));
    }
    let ch = (e & f) ^ (~e & g);
    let maj = (a & b) ^ (a & c) ^ (b & c);
    let t1 = add64(add64(add64(h, big_sigma1(e)), add64(ch, SHA512_K[t])), w[t & 15u]);
    let t2 = add64(big_sigma0(a), maj);
    h = g;
    g = f;
    f = e;
    e = add64(d, t1);
    d = c;
    c = b;
    b = a;
    a = add64(t1, t2);
  }
  return Sha512State(add64(state[0], a), add64(state[1], b), add64(state[2], c),
                     add64(state[3], d), add64(state[4], e), add64(state[5], f),
                     add64(state[6], g), add64(state[7], h));
}

fn sha512_iv() -> Sha512State {
  var s: Sha512State;
  for (var i = 0u; i < 8u; i = i + 1u) {
    s[i] = SHA512_IV[i];
  }
  return s;
}

// The keyed inner (pad 0x36) or outer (pad 0x5c) state of a 128-byte key block.
fn hmac_keyed_state(key: Sha512Block, pad: u32) -> Sha512State {
  var block: Sha512Block;
  for (var i = 0u; i < 16u; i = i + 1u) {
    block[i] = key[i] ^ U64(pad, pad);
  }
  return sha512_compress(sha512_iv(), block);
}

// The block holding a 64-byte message after one 128-byte block: terminator and 1536 bits.
fn final_block64(message: Sha512State) -> Sha512Block {
  var block: Sha512Block;
  for (var i = 0u; i < 8u; i = i + 1u) {
    block[i] = message[i];
  }
  block[8] = U64(0u, 0x80000000u);
  for (var i = 9u; i < 15u; i = i + 1u) {
    block[i] = ZERO64;
  }
  block[15] = U64(1536u, 0u);
  return block;
}

fn hmac64(inner: Sha512State, outer: Sha512State, message: Sha512State) -> Sha512State {
  let inner_hash = sha512_compress(inner, final_block64(message));
  return sha512_compress(outer, final_block64(inner_hash));
}
