/*
 * Wraps libsodium for random bytes, ChaCha20-Poly1305 IETF authenticated encryption, Argon2id key
 * derivation and constant-time comparison of secret bytes. random_fill and argon2id make sure the
 * library is initialised through sodium_ready and report failure as a Status or Result. seal and
 * open call the cipher directly and pass nonce and key only as pointers, so their lengths must
 * match what the cipher expects.
 */
#include "crypto.hpp"

#include <sodium.h>

// libsodium's Argon2 entry point that takes a lane count; the crypto_pwhash API fixes it at 1,
// but a stored record may carry any valid count.
extern "C" int argon2id_hash_raw(const uint32_t t_cost, const uint32_t m_cost,
                                 const uint32_t parallelism, const void* pwd, const size_t pwdlen,
                                 const void* salt, const size_t saltlen, void* hash,
                                 const size_t hashlen);

namespace quillory::vault::crypto {

namespace {

bool sodium_ready() {
  // The function-local static runs sodium_init once, on the first call; later calls return the
  // cached outcome.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Argon2's result codes that valid parameters can still meet.
std::string argon2_reason(int code) {
  switch (code) {
    case -22:  // ARGON2_MEMORY_ALLOCATION_ERROR
      return "memory allocation error";
    case -2:  // ARGON2_OUTPUT_TOO_SHORT
      return "output is too short";
    case -6:  // ARGON2_SALT_TOO_SHORT
      return "salt is too short";
    case -14:  // ARGON2_MEMORY_TOO_LITTLE
      return "memory cost is too small";
    case -12:  // ARGON2_TIME_TOO_SMALL
      return "time cost is too small";
    case -16:  // ARGON2_LANES_TOO_FEW
      return "not enough threads";
    case -17:  // ARGON2_LANES_TOO_MANY
      return "too many threads";
    default:
      // Codes without a listed reason keep their number in the message.
      return "argon2 error code " + std::to_string(code);
  }
}

}  // namespace

Status random_fill(std::span<std::uint8_t> out) {
  if (!sodium_ready()) return fail("the cryptographic library could not be initialised");
  randombytes_buf(out.data(), out.size());
  return {};
}

std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext,
                               std::span<const std::uint8_t> associated_data,
                               std::span<const std::uint8_t> nonce, const SecretBytes& key) {
  // The ciphertext is the plaintext's length plus the tag; the output is then trimmed to the
  // length the cipher reports.
  std::vector<std::uint8_t> out(plaintext.size() + kTagBytes);
  unsigned long long written = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(
      out.data(), &written, plaintext.data(), plaintext.size(), associated_data.data(),
      associated_data.size(), nullptr, nonce.data(), key.data());
  out.resize(static_cast<std::size_t>(written));
  return out;
}

bool open(SecretBytes& plaintext, std::span<const std::uint8_t> ciphertext_and_tag,
          std::span<const std::uint8_t> associated_data, std::span<const std::uint8_t> nonce,
          const SecretBytes& key) {
  // Input shorter than a tag cannot hold one and is refused before the size subtraction, which
  // would otherwise wrap.
  if (ciphertext_and_tag.size() < kTagBytes) return false;
  SecretBytes out(ciphertext_and_tag.size() - kTagBytes);
  unsigned long long written = 0;
  const int rc = crypto_aead_chacha20poly1305_ietf_decrypt(
      out.data(), &written, nullptr, ciphertext_and_tag.data(), ciphertext_and_tag.size(),
      associated_data.data(), associated_data.size(), nonce.data(), key.data());
  // On a failed tag check the caller's plaintext stays unchanged; it is replaced only after
  // authentication succeeds.
  if (rc != 0) return false;
  plaintext = std::move(out);
  return true;
}

Result<SecretBytes> argon2id(std::span<const std::uint8_t> password,
                             std::span<const std::uint8_t> salt, std::uint32_t m_kib,
                             std::uint32_t t, std::uint32_t p, std::size_t out_len) {
  if (!sodium_ready()) return fail("the cryptographic library could not be initialised");
  SecretBytes out(out_len);
  // The raw entry point takes the time cost before the memory cost, the reverse of this function's
  // parameter order.
  const int rc = argon2id_hash_raw(t, m_kib, p, password.data(), password.size(), salt.data(),
                                   salt.size(), out.data(), out.size());
  if (rc != 0) return fail(argon2_reason(rc));
  return out;
}

bool equal(const SecretBytes& a, const SecretBytes& b) {
  // Lengths are compared first because sodium_memcmp needs equal sizes; the content comparison
  // then takes time independent of where the bytes differ.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quillory::vault::crypto
