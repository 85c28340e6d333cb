/*
 * Implements SHA-256 as a one-shot function, SHA-512 as a streaming hasher, and HMAC-SHA512 and
 * PBKDF2-HMAC-SHA512 built on that hasher. Sha512 keeps a running state, a 128-byte buffer of
 * input not yet hashed and a byte count: update feeds whole blocks to compress, and finish pads
 * the rest, writes the digest and resets. HmacSha512 compresses its key's inner and outer pad
 * blocks once, in the constructor, and keeps both states, so each later MAC resumes from them
 * instead of rehashing the key. pbkdf2_hmac_sha512 builds one HMAC from the password and reruns
 * its 64-byte round for every iteration. After the hot paths, scrub_stack clears stack frames that
 * the compression leaves behind.
 */
#include "quillory/keys/sha2.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "quillory/secret.hpp"

namespace quillory::keys {

namespace {

// One constant per round of the 64-round SHA-256 compression, indexed by round number.
constexpr std::uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The 80 per-round constants of the SHA-512 compression, used the same way.
constexpr std::uint64_t kSha512K[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The SHA-512 starting state: reset loads it, and the HMAC constructor starts both pad blocks from
// it.
constexpr Sha512::State kSha512Init = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                       0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                       0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Every call site passes a shift in 1..31 or 1..63, so neither shift is by the full word width.
inline std::uint32_t rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline std::uint64_t rotr64(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// SHA-2 reads message words, and writes the length field and the digest, in big-endian order.
inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
inline std::uint64_t load_be64(const std::uint8_t* p) {
  return (std::uint64_t{load_be32(p)} << 32) | load_be32(p + 4);
}
inline void store_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}
inline void store_be64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// Zeroes the stack below the caller, where the hot loops' message schedules and states were:
// the compression and the 64-byte HMAC rounds do not wipe their own frames, for speed.
[[gnu::noinline]] void scrub_stack() {
  // Being noinline, this function gets a real frame, placed where the frames of the just-returned
  // hashing calls were; its 4096 bytes bound how much of that area gets zeroed.
  std::uint8_t area[4096];
  secure_zero(area, sizeof area);
}

// Expands the 16 block words into a 64-word schedule, runs the rounds on copies of the state, then
// adds the results back into state, so state carries the hash from one block to the next.
void sha256_compress(std::uint32_t state[8], const std::uint8_t block[64]) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5],
                g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t t1 = h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) +
                       kSha256K[i] + w[i];
    std::uint32_t t2 =
        (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
  // Only the schedule is wiped here; the working copies a..h stay in the frame.
  secure_zero(w, sizeof w);
}

}  // namespace

// Hashes the whole 64-byte blocks straight from data, then pads the remainder in tail.
Sha256Digest sha256(std::span<const std::uint8_t> data) {
  std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::size_t whole = data.size() / 64 * 64;
  for (std::size_t i = 0; i < whole; i += 64) sha256_compress(state, data.data() + i);
  std::uint8_t tail[128] = {};
  std::size_t rest = data.size() - whole;
  if (rest > 0) std::memcpy(tail, data.data() + whole, rest);
  tail[rest] = 0x80;
  // The remainder, 0x80 and the 8-byte length fit one block when rest ≤ 55: rest 55 gives 64, so
  // one block; rest 56 gives 65, so two blocks, with the length at bytes 120..127.
  std::size_t tail_len = rest + 9 <= 64 ? 64 : 128;
  // The length field counts bits of the whole message, e.g. 3 bytes give 24.
  store_be64(tail + tail_len - 8, static_cast<std::uint64_t>(data.size()) * 8);
  for (std::size_t i = 0; i < tail_len; i += 64) sha256_compress(state, tail + i);
  Sha256Digest out;
  for (int i = 0; i < 8; ++i) store_be32(out.data() + 4 * i, state[i]);
  secure_zero(tail, sizeof tail);
  secure_zero(state, sizeof state);
  return out;
}

// Same shape as sha256_compress, with 64-bit words and 80 rounds; it wipes nothing itself, which
// is why its secret-handling callers run scrub_stack afterwards.
void Sha512::compress(State& state, const std::uint8_t block[128]) {
  std::uint64_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = load_be64(block + 8 * i);
  for (int i = 16; i < 80; ++i) {
    std::uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
    std::uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5],
                g = state[6], h = state[7];
  for (int i = 0; i < 80; ++i) {
    std::uint64_t t1 = h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) +
                       kSha512K[i] + w[i];
    std::uint64_t t2 =
        (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// Wipes the whole buffer, not just the buffered_ bytes still in use.
Sha512::~Sha512() {
  secure_zero(state_.data(), sizeof state_);
  secure_zero(buffer_.data(), buffer_.size());
}

// Old buffer bytes are not cleared here; with buffered_ at 0, later updates overwrite them before
// reading.
void Sha512::reset() {
  state_ = kSha512Init;
  buffered_ = 0;
  total_ = 0;
}

// total_ counts bytes. Example: with 100 bytes buffered and 200 new ones, 28 complete the buffer,
// which is compressed; bytes 28..155 form one block; the last 44 are buffered.
void Sha512::update(std::span<const std::uint8_t> data) {
  total_ += data.size();
  std::size_t i = 0;
  if (buffered_ > 0) {
    std::size_t take = std::min(data.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data.data(), take);
    buffered_ += take;
    i = take;
    // Too little input to fill the buffer: everything stays buffered and nothing is compressed.
    if (buffered_ < buffer_.size()) return;
    compress(state_, buffer_.data());
    buffered_ = 0;
  }
  for (; i + 128 <= data.size(); i += 128) compress(state_, data.data() + i);
  if (i < data.size()) {
    std::memcpy(buffer_.data(), data.data() + i, data.size() - i);
    buffered_ = data.size() - i;
  }
}

void Sha512::finish(std::uint8_t out[64]) {
  std::uint8_t tail[256] = {};
  std::memcpy(tail, buffer_.data(), buffered_);
  tail[buffered_] = 0x80;
  // SHA-512 needs 0x80 plus a 16-byte length: buffered_ 111 fits one 128-byte block, 112 needs
  // two.
  std::size_t tail_len = buffered_ + 17 <= 128 ? 128 : 256;
  store_be64(tail + tail_len - 8, total_ * 8);
  // The high 64 bits of the 128-bit bit count are the top three bits that total_ * 8 shifts out.
  store_be64(tail + tail_len - 16, total_ >> 61);
  for (std::size_t i = 0; i < tail_len; i += 128) compress(state_, tail + i);
  for (int i = 0; i < 8; ++i) store_be64(out + 8 * i, state_[i]);
  secure_zero(tail, sizeof tail);
  // The reset leaves the hasher ready for a new message.
  reset();
  scrub_stack();
}

Sha512Digest sha512(std::span<const std::uint8_t> data) {
  Sha512 hasher;
  hasher.update(data);
  Sha512Digest out;
  hasher.finish(out.data());
  return out;
}

// A key over 128 bytes is replaced by its 64-byte SHA-512 digest, then zero-padded; one of 128
// bytes or fewer is zero-padded as it is. Each pad is then exactly one block.
HmacSha512::HmacSha512(std::span<const std::uint8_t> key) {
  std::uint8_t block[128] = {};
  if (key.size() > 128) {
    Sha512Digest hashed = sha512(key);
    std::memcpy(block, hashed.data(), hashed.size());
    secure_zero(hashed.data(), hashed.size());
  } else if (!key.empty()) {
    std::memcpy(block, key.data(), key.size());
  }
  std::uint8_t pad[128];
  // 0x36 and 0x5c are HMAC's inner and outer pad bytes.
  for (int i = 0; i < 128; ++i) pad[i] = block[i] ^ 0x36;
  inner_ = kSha512Init;
  Sha512::compress(inner_, pad);
  for (int i = 0; i < 128; ++i) pad[i] = block[i] ^ 0x5c;
  outer_ = kSha512Init;
  Sha512::compress(outer_, pad);
  secure_zero(pad, sizeof pad);
  secure_zero(block, sizeof block);
  scrub_stack();
}

HmacSha512::~HmacSha512() {
  secure_zero(inner_.data(), sizeof inner_);
  secure_zero(outer_.data(), sizeof outer_);
}

namespace {

// A 64-byte message after one already-hashed 128-byte block: one padded block.
void finish_after_key_block(Sha512::State state, const std::uint8_t in[64], std::uint8_t out[64]) {
  // state arrives by value, so the caller's inner_ or outer_ stays untouched. The length counts
  // the earlier key block too: (128 + 64) * 8 = 1536 bits, stored at bytes 120..127.
  std::uint8_t block[128] = {};
  std::memcpy(block, in, 64);
  block[64] = 0x80;
  store_be64(block + 120, (128 + 64) * 8);
  Sha512::compress(state, block);
  for (int i = 0; i < 8; ++i) store_be64(out + 8 * i, state[i]);
}

}  // namespace

// The PBKDF2 round without any wiping; its callers scrub the stack once when done.
void HmacSha512::mac64_unscrubbed(const std::uint8_t in[64], std::uint8_t out[64]) const {
  // Works with in and out being the same buffer, because finish_after_key_block copies in into its
  // own block before writing any output.
  std::uint8_t inner_digest[64];
  finish_after_key_block(inner_, in, inner_digest);
  finish_after_key_block(outer_, inner_digest, out);
}

void HmacSha512::mac64(const std::uint8_t in[64], std::uint8_t out[64]) const {
  mac64_unscrubbed(in, out);
  scrub_stack();
}

void HmacSha512::mac(std::span<const std::uint8_t> message, std::uint8_t out[64]) const {
  // Resumes from the inner key state; the length counts the 128-byte key block already hashed.
  Sha512::State state = inner_;
  // Same padding as Sha512::finish, but only the low 64 bits of the length are written. Example: a
  // 100-byte message needs one tail block (100 + 17 ≤ 128), and bits = (100 + 128) * 8 = 1824.
  std::size_t whole = message.size() / 128 * 128;
  for (std::size_t i = 0; i < whole; i += 128) Sha512::compress(state, message.data() + i);
  std::uint8_t tail[256] = {};
  std::size_t rest = message.size() - whole;
  if (rest > 0) std::memcpy(tail, message.data() + whole, rest);
  tail[rest] = 0x80;
  std::size_t tail_len = rest + 17 <= 128 ? 128 : 256;
  std::uint64_t bits = (static_cast<std::uint64_t>(message.size()) + 128) * 8;
  store_be64(tail + tail_len - 8, bits);
  for (std::size_t i = 0; i < tail_len; i += 128) Sha512::compress(state, tail + i);
  std::uint8_t inner_digest[64];
  for (int i = 0; i < 8; ++i) store_be64(inner_digest + 8 * i, state[i]);
  finish_after_key_block(outer_, inner_digest, out);
  secure_zero(inner_digest, sizeof inner_digest);
  secure_zero(tail, sizeof tail);
  secure_zero(state.data(), sizeof state);
  scrub_stack();
}

// For each 64-byte output block, U1 is the HMAC of salt ‖ big-endian block index; every further
// round hashes the previous U and XORs it into acc. Example: 100 output bytes take block 1 whole
// and 36 bytes of block 2; an iterations value of 0 or 1 yields U1 alone.
void pbkdf2_hmac_sha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out) {
  HmacSha512 hmac(password);
  std::uint8_t u[64];
  std::uint8_t acc[64];
  std::uint32_t block_index = 1;
  for (std::size_t done = 0; done < out.size(); done += 64, ++block_index) {
    // First round: salt followed by the big-endian block index.
    std::uint8_t first_tail[4];
    store_be32(first_tail, block_index);
    std::uint8_t first_msg_stack[256];
    std::span<const std::uint8_t> first_msg;
    std::vector<std::uint8_t> long_salt;
    // A salt of up to 252 bytes goes into the stack buffer, a longer one into a vector.
    if (salt.size() + 4 <= sizeof first_msg_stack) {
      std::memcpy(first_msg_stack, salt.data(), salt.size());
      std::memcpy(first_msg_stack + salt.size(), first_tail, 4);
      first_msg = {first_msg_stack, salt.size() + 4};
    } else {
      long_salt.assign(salt.begin(), salt.end());
      long_salt.insert(long_salt.end(), first_tail, first_tail + 4);
      first_msg = long_salt;
    }
    hmac.mac(first_msg, u);
    std::memcpy(acc, u, 64);
    for (std::uint32_t round = 1; round < iterations; ++round) {
      // In place: each round's output becomes the next round's input.
      hmac.mac64_unscrubbed(u, u);
      for (int i = 0; i < 64; ++i) acc[i] ^= u[i];
    }
    std::size_t take = std::min<std::size_t>(64, out.size() - done);
    std::memcpy(out.data() + done, acc, take);
    secure_zero(first_msg_stack, sizeof first_msg_stack);
  }
  secure_zero(u, sizeof u);
  secure_zero(acc, sizeof acc);
  scrub_stack();
}

}  // namespace quillory::keys
