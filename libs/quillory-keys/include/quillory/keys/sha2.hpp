#pragma once

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// SHA-256, SHA-512 and HMAC-SHA512 are libsodium's; PBKDF2-HMAC-SHA512 is a loop over its HMAC
// that keys the HMAC once and resumes from the keyed state in each of its 2048 rounds.
namespace quillory::keys {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

// Streaming SHA-512; the state is wiped when the hasher goes out of scope.
class Sha512 {
 public:
  Sha512() { reset(); }
  ~Sha512();
  Sha512(const Sha512&) = default;
  Sha512& operator=(const Sha512&) = default;

  void reset();
  void update(std::span<const std::uint8_t> data);
  void finish(std::uint8_t out[64]);

 private:
  crypto_hash_sha512_state state_{};
};

Sha512Digest sha512(std::span<const std::uint8_t> data);

// HMAC-SHA512 whose inner and outer key blocks are hashed once at construction; each MAC
// resumes from a copy of that keyed state.
class HmacSha512 {
 public:
  explicit HmacSha512(std::span<const std::uint8_t> key);
  ~HmacSha512();
  HmacSha512(const HmacSha512&) = delete;
  HmacSha512& operator=(const HmacSha512&) = delete;

  // `out` may alias the message.
  void mac(std::span<const std::uint8_t> message, std::uint8_t out[64]) const;
  // One HMAC of exactly 64 bytes: the PBKDF2 round and the master key's retry.
  void mac64(const std::uint8_t in[64], std::uint8_t out[64]) const;
  // The MAC of message ‖ suffix, without joining them first.
  void mac(std::span<const std::uint8_t> message, std::span<const std::uint8_t> suffix,
           std::uint8_t out[64]) const;

 private:
  crypto_auth_hmacsha512_state keyed_{};
};

// Writes out.size() bytes of PBKDF2-HMAC-SHA512.
void pbkdf2_hmac_sha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace quillory::keys
