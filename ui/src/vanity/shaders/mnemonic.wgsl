// The recovery-phrase pipeline, one candidate per invocation, in four entry points run in one
// command buffer: mnemonic_init (HMAC key states and U1), mnemonic_pbkdf (sixteen passes of at
// most 128 PBKDF2 rounds, so no dispatch runs long), mnemonic_master (the "Nockchain seed" key)
// and mnemonic_address (scalar·G, the address hash and the prefix test).
@group(0) @binding(0) var<storage, read> key_blocks: array<u32>;
@group(0) @binding(1) var<storage, read_write> lane_state: array<u32>;
@group(0) @binding(2) var<storage, read> config: array<u32>;
@group(0) @binding(3) var<storage, read_write> results: array<u32>;
@group(0) @binding(4) var<storage, read> generator_table: array<u32>;

const WORKGROUP = 32u;
const ROUNDS = 2048u;
const ROUNDS_PER_PASS = 128u;
// Per-lane state: inner, outer, U and T (16 words each), the round counter, the valid flag.
const STATE_WORDS = 66u;
const INNER = 0u;
const OUTER = 16u;
const U_WORDS = 32u;
const T_WORDS = 48u;
const ROUND = 64u;
const VALID = 65u;
const RESULT_WORDS = 14u;

fn swap_bytes(x: u32) -> u32 {
  return (x >> 24u) | ((x >> 8u) & 0xff00u) | ((x << 8u) & 0xff0000u) | (x << 24u);
}

// The lane's 128-byte key block as sixteen big-endian 64-bit words.
fn load_key_block(lane: u32) -> Sha512Block {
  var block: Sha512Block;
  let base = lane * 32u;
  for (var i = 0u; i < 16u; i = i + 1u) {
    block[i] = U64(swap_bytes(key_blocks[base + 2u * i + 1u]), swap_bytes(key_blocks[base + 2u * i]));
  }
  return block;
}

fn load_state(lane: u32, at: u32) -> Sha512State {
  var s: Sha512State;
  let base = lane * STATE_WORDS + at;
  for (var i = 0u; i < 8u; i = i + 1u) {
    s[i] = U64(lane_state[base + 2u * i], lane_state[base + 2u * i + 1u]);
  }
  return s;
}

fn store_state(lane: u32, at: u32, s: Sha512State) {
  let base = lane * STATE_WORDS + at;
  for (var i = 0u; i < 8u; i = i + 1u) {
    lane_state[base + 2u * i] = s[i].x;
    lane_state[base + 2u * i + 1u] = s[i].y;
  }
}

fn active_lane(id: vec3<u32>) -> bool {
  return id.x < config[0];
}

@compute @workgroup_size(WORKGROUP)
fn mnemonic_init(@builtin(global_invocation_id) id: vec3<u32>) {
  if (!active_lane(id)) {
    return;
  }
  let lane = id.x;
  let key = load_key_block(lane);
  let inner = hmac_keyed_state(key, 0x36363636u);
  let outer = hmac_keyed_state(key, 0x5c5c5c5cu);
  // U1 = HMAC("mnemonic" ‖ 00000001): 140 inner bytes, 1120 bits.
  var salt: Sha512Block;
  for (var i = 0u; i < 16u; i = i + 1u) {
    salt[i] = ZERO64;
  }
  salt[0] = U64(0x6f6e6963u, 0x6d6e656du);
  salt[1] = U64(0x80000000u, 0x00000001u);
  salt[15] = U64(1120u, 0u);
  let u1 = sha512_compress(outer, final_block64(sha512_compress(inner, salt)));
  store_state(lane, INNER, inner);
  store_state(lane, OUTER, outer);
  store_state(lane, U_WORDS, u1);
  store_state(lane, T_WORDS, u1);
  lane_state[lane * STATE_WORDS + ROUND] = 1u;
  lane_state[lane * STATE_WORDS + VALID] = 0u;
}

@compute @workgroup_size(WORKGROUP)
fn mnemonic_pbkdf(@builtin(global_invocation_id) id: vec3<u32>) {
  if (!active_lane(id)) {
    return;
  }
  let lane = id.x;
  let round = lane_state[lane * STATE_WORDS + ROUND];
  let count = min(ROUNDS_PER_PASS, ROUNDS - min(round, ROUNDS));
  let inner = load_state(lane, INNER);
  let outer = load_state(lane, OUTER);
  var u = load_state(lane, U_WORDS);
  var t = load_state(lane, T_WORDS);
  for (var i = 0u; i < count; i = i + 1u) {
    u = hmac64(inner, outer, u);
    for (var k = 0u; k < 8u; k = k + 1u) {
      t[k] = t[k] ^ u[k];
    }
  }
  store_state(lane, U_WORDS, u);
  store_state(lane, T_WORDS, t);
  lane_state[lane * STATE_WORDS + ROUND] = round + count;
}

// Zero or not below the group order n (four words, most significant first).
fn unacceptable_scalar(i: Sha512State) -> bool {
  if ((i[0].x | i[0].y | i[1].x | i[1].y | i[2].x | i[2].y | i[3].x | i[3].y) == 0u) {
    return true;
  }
  for (var k = 0u; k < 4u; k = k + 1u) {
    if (!eq64(i[k], CHEETAH_ORDER[k])) {
      return !lt64(i[k], CHEETAH_ORDER[k]);
    }
  }
  return true;
}

@compute @workgroup_size(WORKGROUP)
fn mnemonic_master(@builtin(global_invocation_id) id: vec3<u32>) {
  if (!active_lane(id)) {
    return;
  }
  let lane = id.x;
  // The 14-byte key "Nockchain seed", zero-padded to a block.
  var key: Sha512Block;
  for (var k = 0u; k < 16u; k = k + 1u) {
    key[k] = ZERO64;
  }
  key[0] = U64(0x63686169u, 0x4e6f636bu);
  key[1] = U64(0x65640000u, 0x6e207365u);
  let inner = hmac_keyed_state(key, 0x36363636u);
  let outer = hmac_keyed_state(key, 0x5c5c5c5cu);
  var i = hmac64(inner, outer, load_state(lane, T_WORDS));
  var valid = 0u;
  for (var attempt = 0u; attempt <= 256u; attempt = attempt + 1u) {
    if (!unacceptable_scalar(i)) {
      valid = 1u;
      break;
    }
    if (attempt < 256u) {
      i = hmac64(inner, outer, i);
    }
  }
  store_state(lane, U_WORDS, i);
  lane_state[lane * STATE_WORDS + VALID] = valid;
}

fn store_result(lane: u32, found: u32, digest: Digest) {
  let base = lane * RESULT_WORDS;
  results[base] = found;
  results[base + 1u] = 0u;
  results[base + 2u] = 1u;
  results[base + 3u] = 0u;
  for (var i = 0u; i < 5u; i = i + 1u) {
    results[base + 4u + 2u * i] = digest[i].x;
    results[base + 5u + 2u * i] = digest[i].y;
  }
}

@compute @workgroup_size(WORKGROUP)
fn mnemonic_address(@builtin(global_invocation_id) id: vec3<u32>) {
  if (!active_lane(id)) {
    return;
  }
  let lane = id.x;
  let none = Digest(ZERO64, ZERO64, ZERO64, ZERO64, ZERO64);
  let state = lane * STATE_WORDS;
  if (lane_state[state + VALID] != 1u || lane_state[state + ROUND] != ROUNDS) {
    store_result(lane, 3u, none);
    return;
  }
  let i = load_state(lane, U_WORDS);
  let point = fixed_base_multiply(array<U64, 4>(i[0], i[1], i[2], i[3]));
  if (f6_is_zero(point.z)) {
    store_result(lane, 3u, none);
    return;
  }
  let digest = hash_point(to_affine(point));
  store_result(lane, select(0u, 1u, digest_matches(digest)), digest);
}
