/*
 * Wraps libsodium for one-shot SHA-256 and SHA-512, a reusable streaming SHA-512, and an
 * HMAC-SHA-512 whose keyed state is set once and copied for each MAC. PBKDF2-HMAC-SHA512 is built
 * on that HMAC. The hash and HMAC states are wiped with secure_zero when their objects are
 * destroyed.
 */
#include "quillory/keys/sha2.hpp"

#include <algorithm>
#include <cstring>

#include "quillory/secret.hpp"

namespace quillory::keys {

Sha256Digest sha256(std::span<const std::uint8_t> data) {
  Sha256Digest out;
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

Sha512::~Sha512() { secure_zero(&state_, sizeof state_); }

void Sha512::reset() { crypto_hash_sha512_init(&state_); }

void Sha512::update(std::span<const std::uint8_t> data) {
  crypto_hash_sha512_update(&state_, data.data(), data.size());
}

void Sha512::finish(std::uint8_t out[64]) {
  crypto_hash_sha512_final(&state_, out);
  // Resetting after the final readies the object for the next message without a separate reset
  // call.
  reset();
}

Sha512Digest sha512(std::span<const std::uint8_t> data) {
  Sha512Digest out;
  crypto_hash_sha512(out.data(), data.data(), data.size());
  return out;
}

HmacSha512::HmacSha512(std::span<const std::uint8_t> key) {
  crypto_auth_hmacsha512_init(&keyed_, key.data(), key.size());
}

HmacSha512::~HmacSha512() { secure_zero(&keyed_, sizeof keyed_); }

void HmacSha512::mac(std::span<const std::uint8_t> message, std::uint8_t out[64]) const {
  mac(message, {}, out);
}

void HmacSha512::mac(std::span<const std::uint8_t> message, std::span<const std::uint8_t> suffix,
                     std::uint8_t out[64]) const {
  // libsodium wipes the state it finalises and its own scratch space.
  crypto_auth_hmacsha512_state state = keyed_;
  // Working on a copy leaves keyed_ untouched, so one object can MAC many messages and mac stays
  // const.
  crypto_auth_hmacsha512_update(&state, message.data(), message.size());
  crypto_auth_hmacsha512_update(&state, suffix.data(), suffix.size());
  crypto_auth_hmacsha512_final(&state, out);
}

void HmacSha512::mac64(const std::uint8_t in[64], std::uint8_t out[64]) const {
  // in and out may be the same buffer, as pbkdf2_hmac_sha512 uses it, because the input is fully
  // absorbed before the final writes out.
  mac({in, 64}, out);
}

void pbkdf2_hmac_sha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out) {
  HmacSha512 hmac(password);
  std::uint8_t u[64];
  std::uint8_t acc[64];
  std::uint32_t block_index = 1;
  for (std::size_t done = 0; done < out.size(); done += 64, ++block_index) {
    // First round: salt followed by the big-endian block index.
    const std::uint8_t index[4] = {
        static_cast<std::uint8_t>(block_index >> 24), static_cast<std::uint8_t>(block_index >> 16),
        static_cast<std::uint8_t>(block_index >> 8), static_cast<std::uint8_t>(block_index)};
    hmac.mac(salt, index, u);
    std::memcpy(acc, u, 64);
    // Each block XORs U_1 through U_iterations together; an iterations value of 0 behaves like 1.
    for (std::uint32_t round = 1; round < iterations; ++round) {
      hmac.mac64(u, u);
      for (int i = 0; i < 64; ++i) acc[i] ^= u[i];
    }
    // The last block is cut to fit: 100 output bytes take two blocks, copying 64 bytes and then
    // 36.
    std::memcpy(out.data() + done, acc, std::min<std::size_t>(64, out.size() - done));
  }
  secure_zero(u, sizeof u);
  secure_zero(acc, sizeof acc);
}

}  // namespace quillory::keys
