#pragma once

// The vault's use of libsodium, kept in one place: random bytes, ChaCha20-Poly1305 (IETF) and
// Argon2id.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

namespace quillory::vault::crypto {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// Fills `out` from the platform's cryptographic random source; the failure text is the reason.
Status random_fill(std::span<std::uint8_t> out);

// ChaCha20-Poly1305 (IETF): returns ciphertext ‖ tag.
std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext,
                               std::span<const std::uint8_t> associated_data,
                               std::span<const std::uint8_t> nonce, const SecretBytes& key);

// Decrypts ciphertext ‖ tag; false when the tag does not verify (or the input is too short).
bool open(SecretBytes& plaintext, std::span<const std::uint8_t> ciphertext_and_tag,
          std::span<const std::uint8_t> associated_data, std::span<const std::uint8_t> nonce,
          const SecretBytes& key);

// Argon2id v0x13 with an explicit lane count; the failure text is Argon2's own reason.
Result<SecretBytes> argon2id(std::span<const std::uint8_t> password,
                             std::span<const std::uint8_t> salt, std::uint32_t m_kib,
                             std::uint32_t t, std::uint32_t p, std::size_t out_len);

bool equal(const SecretBytes& a, const SecretBytes& b);

}  // namespace quillory::vault::crypto
