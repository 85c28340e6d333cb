// The client-kit layer of the provider sign-in. A KitPrivateKey holds one Cheetah private key
// made from 32 big-endian bytes and wipes it when the caller releases the object (`delete()`).
//
// Message signature: the chain wallet's own message signing. The message bytes are read as one
// atom, split into 32-bit little-endian limbs (trailing zero bytes vanish, the empty message is
// the single limb 0), and the signed digest is the Tip5 noun hash of the 0-terminated list of
// those limbs. The signature is the chain's deterministic Schnorr over Cheetah on that digest
// (nonce transcript: public point, digest, the key as exactly eight 32-bit limbs), carried as
// {"chal": hex, "sig": hex}: the challenge c and the response s as eight 32-bit limbs, least
// significant first, each limb written as 16 lower-case hexadecimal digits. Verification rebuilds
// c and s the way the chain does, so a signature that verifies here verifies on the chain.
//
// Failures that may follow secret work cross the boundary as text ("1" + result or
// "0" + message) so that every C++ object is destroyed before JavaScript throws.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "js_bytes.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/message_signing.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/secret.hpp"

namespace {

using emscripten::val;
using namespace quillory;
namespace cheetah = chain::cheetah;

using quillory::wasm::bytes_of;
using quillory::wasm::to_uint8_array;

std::string success(std::string text) { return "1" + std::move(text); }
std::string failure(const std::string& message) { return "0" + message; }

class KitPrivateKey {
 public:
  explicit KitPrivateKey(const val& bytes) {
    std::vector<std::uint8_t> raw = bytes_of(bytes);
    if (raw.size() == 32) {
      key_ = cheetah::reduce_mod_order(
          cheetah::scalar_from_be(std::span<const std::uint8_t, 32>(raw.data(), 32)));
      auto point = cheetah::public_key_from_private(key_);
      if (point.ok()) public_key_ = cheetah::point_bytes(*point);
      valid_ = point.ok();
    }
    secure_zero(raw.data(), raw.size());
  }
  KitPrivateKey(const KitPrivateKey&) = delete;
  KitPrivateKey& operator=(const KitPrivateKey&) = delete;
  ~KitPrivateKey() { secure_zero(&key_, sizeof key_); }

  bool valid() const { return valid_; }

  // The 97 point bytes (0x01, then y and x as big-endian words); empty for an invalid key.
  val publicKey() const {
    return valid_ ? to_uint8_array(public_key_) : val::global("Uint8Array").new_(0);
  }

  std::string signMessage(const val& message) const {
    if (!valid_) return failure("Invalid signing key");
    std::vector<std::uint8_t> bytes = bytes_of(message);
    auto signature = cheetah::sign_message(key_, bytes);
    if (!signature.ok()) return failure(signature.message());
    return success("{\"chal\":\"" +
                   cheetah::limbs_to_hex(cheetah::scalar_to_t8(signature->challenge)) +
                   "\",\"sig\":\"" +
                   cheetah::limbs_to_hex(cheetah::scalar_to_t8(signature->response)) + "\"}");
  }

 private:
  cheetah::Scalar key_{};
  cheetah::PointBytes public_key_{};
  bool valid_ = false;
};

// The address (public-key hash text) of 97 point bytes.
std::string kit_public_key_hash(const val& public_key) {
  auto point = cheetah::point_from_bytes(bytes_of(public_key));
  if (!point.ok()) return failure(point.message());
  return success(cheetah::address_text(*point));
}

// "1true" exactly when the signature {chal, sig} is valid for the message under the key.
std::string kit_verify_message(const val& public_key, const std::string& chal,
                               const std::string& sig, const val& message) {
  auto point = cheetah::point_from_bytes(bytes_of(public_key));
  if (!point.ok()) return failure(point.message());
  auto c = cheetah::limbs_from_hex(chal, "the challenge");
  if (!c.ok()) return failure(c.message());
  auto s = cheetah::limbs_from_hex(sig, "the signature");
  if (!s.ok()) return failure(s.message());
  const bool valid = cheetah::verify_t8(*point, cheetah::message_digest(bytes_of(message)), *c, *s);
  return success(valid ? "true" : "false");
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_kit) {
  emscripten::class_<KitPrivateKey>("KitPrivateKey")
      .constructor<const val&>()
      .function("valid", &KitPrivateKey::valid)
      .function("publicKey", &KitPrivateKey::publicKey)
      .function("signMessage", &KitPrivateKey::signMessage);
  emscripten::function("rawPublicKeyHash", &kit_public_key_hash);
  emscripten::function("rawVerifyMessage", &kit_verify_message);
}
