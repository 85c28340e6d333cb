#include "crypto.hpp"

#include <sodium.h>

// libsodium's own Argon2 core (its argon2.h is internal and not installed). crypto_pwhash
// fixes the lane count at 1 and the salt at 16 bytes, while a stored record may carry any valid
// lane count and our salt has 32 bytes. The context layout is that of libsodium 1.0.18, which
// both the native and the WebAssembly builds use; the reference-vector test guards it.
extern "C" {
struct argon2_context {
  uint8_t* out;
  uint32_t outlen;
  uint8_t* pwd;
  uint32_t pwdlen;
  uint8_t* salt;
  uint32_t saltlen;
  uint8_t* secret;
  uint32_t secretlen;
  uint8_t* ad;
  uint32_t adlen;
  uint32_t t_cost;
  uint32_t m_cost;
  uint32_t lanes;
  uint32_t threads;
  uint32_t flags;
};
enum argon2_type { Argon2_i = 1, Argon2_id = 2 };
int argon2_ctx(argon2_context* context, argon2_type type);
}

namespace quillory::vault::crypto {

namespace {

// Zero the whole work area before it is freed: its last blocks determine the output (the KEK),
// and in WebAssembly freed memory stays readable in the module's heap.
constexpr uint32_t kArgon2ClearMemory = 1u << 2;

bool sodium_ready() {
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
  if (ciphertext_and_tag.size() < kTagBytes) return false;
  SecretBytes out(ciphertext_and_tag.size() - kTagBytes);
  unsigned long long written = 0;
  const int rc = crypto_aead_chacha20poly1305_ietf_decrypt(
      out.data(), &written, nullptr, ciphertext_and_tag.data(), ciphertext_and_tag.size(),
      associated_data.data(), associated_data.size(), nonce.data(), key.data());
  if (rc != 0) return false;
  plaintext = std::move(out);
  return true;
}

Result<SecretBytes> argon2id(std::span<const std::uint8_t> password,
                             std::span<const std::uint8_t> salt, std::uint32_t m_kib,
                             std::uint32_t t, std::uint32_t p, std::size_t out_len) {
  if (!sodium_ready()) return fail("the cryptographic library could not be initialised");
  if (password.size() > UINT32_MAX) return fail("password is too long");
  SecretBytes out(out_len);
  argon2_context context{};
  context.out = out.data();
  context.outlen = static_cast<uint32_t>(out.size());
  // Argon2 only reads the password and salt; the casts drop const for its C interface.
  context.pwd = const_cast<std::uint8_t*>(password.data());
  context.pwdlen = static_cast<uint32_t>(password.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = static_cast<uint32_t>(salt.size());
  context.t_cost = t;
  context.m_cost = m_kib;
  context.lanes = p;
  context.threads = p;
  context.flags = kArgon2ClearMemory;
  const int rc = argon2_ctx(&context, Argon2_id);
  if (rc != 0) return fail(argon2_reason(rc));
  return out;
}

bool equal(const SecretBytes& a, const SecretBytes& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quillory::vault::crypto
