#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Self-contained SHA-256, SHA-512, HMAC-SHA512 and PBKDF2-HMAC-SHA512. The WebAssembly build of
// this library has no libsodium, and the vanity search needs a PBKDF2 that reuses the HMAC key
// states across its 2048 rounds without allocating.
namespace quillory::keys {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

class Sha512 {
 public:
  Sha512() { reset(); }
  ~Sha512();
  Sha512(const Sha512&) = default;
  Sha512& operator=(const Sha512&) = default;

  void reset();
  void update(std::span<const std::uint8_t> data);
  void finish(std::uint8_t out[64]);

  // The raw chaining state, for HMAC's precomputed key blocks.
  using State = std::array<std::uint64_t, 8>;
  static void compress(State& state, const std::uint8_t block[128]);

 private:
  State state_{};
  std::array<std::uint8_t, 128> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;
};

Sha512Digest sha512(std::span<const std::uint8_t> data);

// HMAC-SHA512 whose inner and outer key blocks are hashed once at construction.
class HmacSha512 {
 public:
  explicit HmacSha512(std::span<const std::uint8_t> key);
  ~HmacSha512();
  HmacSha512(const HmacSha512&) = delete;
  HmacSha512& operator=(const HmacSha512&) = delete;

  void mac(std::span<const std::uint8_t> message, std::uint8_t out[64]) const;
  // One HMAC of exactly 64 bytes, two compressions and no buffering: the PBKDF2 round.
  void mac64(const std::uint8_t in[64], std::uint8_t out[64]) const;
  // The same without scrubbing the stack afterwards, for loops that scrub once at the end.
  void mac64_unscrubbed(const std::uint8_t in[64], std::uint8_t out[64]) const;

 private:
  Sha512::State inner_{};
  Sha512::State outer_{};
};

// Writes out.size() bytes of PBKDF2-HMAC-SHA512.
void pbkdf2_hmac_sha512(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace quillory::keys
