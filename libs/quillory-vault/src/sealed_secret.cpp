/*
 * Encrypts and decrypts small text secrets under the VMK held for a VaultKey. The envelope is
 * base64 of nonce ‖ ciphertext ‖ tag. The caller's context string is bound in as associated data,
 * so opening with a different context fails authentication.
 */
#include "quillory/vault/sealed_secret.hpp"

#include <array>

#include "crypto.hpp"
#include "quillory/base64.hpp"
#include "quillory/vault/text.hpp"
#include "quillory/vault/vmk_slots.hpp"

namespace quillory::vault {

namespace {

std::vector<std::uint8_t> associated_data(const std::string& context) {
  const std::string text = "morvex-secret-v1:" + context;
  return {text.begin(), text.end()};
}

}  // namespace

Result<std::string> seal_secret(VaultKey key, const std::string& context,
                                const SecretString& value) {
  auto vmk = VmkSlots::global().copy(key);
  if (!vmk) return vmk.error();
  std::array<std::uint8_t, crypto::kNonceBytes> nonce{};
  // Each seal gets a fresh random nonce, which travels at the front of the envelope.
  if (!crypto::random_fill(nonce)) return fail("Secret nonce failed");
  const auto& text = value.str();
  const auto sealed =
      crypto::seal({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                   associated_data(context), nonce, *vmk);
  std::vector<std::uint8_t> envelope(nonce.begin(), nonce.end());
  envelope.insert(envelope.end(), sealed.begin(), sealed.end());
  return base64_encode(envelope);
}

Result<SecretString> open_secret(VaultKey key, const std::string& context,
                                 const std::string& envelope) {
  auto vmk = VmkSlots::global().copy(key);
  if (!vmk) return vmk.error();
  auto bytes = base64_decode(envelope);
  // Anything shorter than nonce plus tag (12 + 16 = 28 bytes) cannot be an envelope; an empty
  // secret seals to exactly 28.
  if (!bytes || bytes->size() < crypto::kNonceBytes + crypto::kTagBytes) {
    return fail("Invalid secret envelope");
  }
  const std::span<const std::uint8_t> all(*bytes);
  SecretBytes plaintext;
  if (!crypto::open(plaintext, all.subspan(crypto::kNonceBytes), associated_data(context),
                    all.first(crypto::kNonceBytes), *vmk)) {
    return fail("Secret authentication failed");
  }
  SecretString value(std::string(plaintext.data(), plaintext.data() + plaintext.size()));
  // Authentication passing is not enough: the bytes must also be valid UTF-8.
  if (!is_utf8(value.str())) return fail("Invalid secret text");
  return value;
}

}  // namespace quillory::vault
