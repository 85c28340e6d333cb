// Key, address, signature and backup-share helpers for the interface, in the secret core:
// failures follow the core's one convention and secrets cross as boundary.hpp says.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "boundary.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/keys/keyfile.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/keys/shamir.hpp"
#include "quillory/keys/wallet.hpp"

namespace {

using namespace quillory;
namespace cheetah = chain::cheetah;
using quillory::wasm::answer;
using quillory::wasm::bytes_of;
using quillory::wasm::bytes_value;
using quillory::wasm::failure;
using quillory::wasm::plain;
using quillory::wasm::secret_bytes_arg;
using quillory::wasm::secret_text_arg;
using quillory::wasm::success;
using quillory::wasm::text_value;
using quillory::wasm::val;

// Each element of the JavaScript array is converted to a std::string. It is used for the x and y
// coordinate arguments below.
std::vector<std::string> strings_of(const val& array) {
  return emscripten::vecFromJSArray<std::string>(array);
}

// Answers secret bytes from the wiping buffer that holds them.
val secret_bytes(const Result<SecretBytes>& result) {
  // answer receives the result together with the conversion for its value. The conversion reads
  // the held bytes through view() and hands them to bytes_value.
  return answer(result, [](const SecretBytes& bytes) { return bytes_value(bytes.view()); });
}

// The full key record of a phrase or zprv, secrets included: onboarding's own import.
val raw_wallet_from_key(const val& text) {
  // The key text is taken through secret_text_arg. When that fails, its message becomes the
  // answer's failure and nothing else runs.
  const auto key = secret_text_arg(text, "the key text");
  if (!key) return failure(key.message());
  // from_key gets the phrase or zprv text through str(). Its failure message is passed on
  // unchanged.
  auto wallet = keys::Wallet::from_key(key->str());
  if (!wallet.ok()) return failure(wallet.message());
  // The wallet record is serialized to JSON text, and the secrets in it go to JavaScript inside
  // that text.
  return success(text_value(wallet->to_json().str()));
}

// The extended key is handled as secret text even though only its metadata is answered.
val raw_extended_key_info(const val& text) {
  const auto key = secret_text_arg(text, "the extended key");
  if (!key) return failure(key.message());
  // On success each field of ExtendedKeyInfo is copied into a plain object under snake_case names.
  return answer(keys::extended_key_info(key->str()), [](const keys::ExtendedKeyInfo& info) {
    val out = val::object();
    out.set("kind", info.kind);
    out.set("protocol_version", info.protocol_version);
    out.set("depth", info.depth);
    out.set("index", info.index);
    out.set("parent_fingerprint_hex", info.parent_fingerprint_hex);
    return out;
  });
}

// The decoded coil goes back through secret_bytes.
val raw_zprv_to_coil(const val& text) {
  const auto zprv = secret_text_arg(text, "the zprv");
  if (!zprv) return failure(zprv.message());
  return secret_bytes(keys::zprv_to_coil(zprv->str()));
}

// The summary of a keys.export file (its recovery phrases included) as JSON text.
val raw_parse_wallet_keyfile(const val& bytes) {
  // The file is taken as secret bytes because a key file holds recovery phrases.
  const auto file = secret_bytes_arg(bytes, "the key file");
  if (!file) return failure(file.message());
  // The parse reads the bytes through view() from the buffer secret_bytes_arg returned.
  auto summary = keys::parse_wallet_keyfile(file->view());
  if (!summary.ok()) return failure(summary.message());
  return success(text_value(summary->to_json().str()));
}

// x and y arrive as JavaScript string arrays, and plain turns the Result into the answer.
val raw_cheetah_pkh_b58(const val& x, const val& y) {
  return plain(cheetah::cheetah_pkh_b58(strings_of(x), strings_of(y)));
}

val raw_cheetah_point_b58(const val& x, const val& y) {
  return plain(cheetah::cheetah_point_b58(strings_of(x), strings_of(y)));
}

// The chain code is public data, so it is read with bytes_of rather than through the secret path.
val raw_master_pubkey_to_zpub(const val& x, const val& y, const val& chain_code) {
  return plain(keys::master_pubkey_to_zpub(strings_of(x), strings_of(y), bytes_of(chain_code)));
}

val raw_build_master_pubkey_export(const val& x, const val& y, const val& chain_code) {
  // The export file is answered as bytes.
  return answer(
      keys::build_master_pubkey_export(strings_of(x), strings_of(y), bytes_of(chain_code)),
      [](const std::vector<std::uint8_t>& bytes) { return bytes_value(bytes); });
}

// Text that is not a valid address is a successful false answer, not a failure.
val raw_is_valid_pkh(const std::string& text) { return success(val(cheetah::is_valid_pkh(text))); }

val raw_sig_file_to_hex(const val& bytes) {
  // The fields are renamed to chal and sig, the names used by the message-signature convention.
  return answer(keys::sig_file_to_hex(bytes_of(bytes)), [](const keys::SignatureHex& hex) {
    val out = val::object();
    out.set("chal", hex.challenge);
    out.set("sig", hex.signature);
    return out;
  });
}

val raw_verify_message(const std::string& key, const std::string& chal, const std::string& sig,
                       const val& message) {
  // This takes the message's raw bytes, while verify_hash below takes an already computed hash as
  // text.
  return plain(keys::verify_message(key, chal, sig, bytes_of(message)));
}

val raw_verify_hash(const std::string& key, const std::string& chal, const std::string& sig,
                    const std::string& hash) {
  return plain(keys::verify_hash(key, chal, sig, hash));
}

// k and n are passed to shamir_split_coil as given. The coil is checked before the random bytes,
// and the first failing argument decides the answer.
val raw_shamir_split_coil(const val& coil, int k, int n, const val& random) {
  const auto coil_bytes = secret_bytes_arg(coil, "the coil");
  if (!coil_bytes) return failure(coil_bytes.message());
  // The caller supplies the randomness for the split, so it is held as secret bytes like the coil.
  const auto random_bytes = secret_bytes_arg(random, "the random bytes");
  if (!random_bytes) return failure(random_bytes.message());
  return answer(keys::shamir::shamir_split_coil(coil_bytes->view(), k, n, random_bytes->view()),
                [](const std::vector<std::string>& shares) {
                  // Shares are answered as a JavaScript array of texts, in the order
                  // shamir_split_coil returned them.
                  val out = val::array();
                  for (const auto& share : shares) out.call<void>("push", text_value(share));
                  return out;
                });
}

// Shares are plain strings on the way in, but the rebuilt coil goes back as secret bytes.
val raw_shamir_combine_shares(const val& shares) {
  return secret_bytes(keys::shamir::shamir_combine_shares(strings_of(shares)));
}

}  // namespace

// These exported names are what the JavaScript side calls. They mix camelCase and snake_case, so
// renaming one breaks its callers.
EMSCRIPTEN_BINDINGS(quillory_keys) {
  emscripten::function("raw_walletFromKey", &raw_wallet_from_key);
  emscripten::function("raw_extended_key_info", &raw_extended_key_info);
  emscripten::function("raw_zprv_to_coil", &raw_zprv_to_coil);
  emscripten::function("raw_parse_wallet_keyfile", &raw_parse_wallet_keyfile);
  emscripten::function("raw_cheetah_pkh_b58", &raw_cheetah_pkh_b58);
  emscripten::function("raw_cheetah_point_b58", &raw_cheetah_point_b58);
  emscripten::function("raw_master_pubkey_to_zpub", &raw_master_pubkey_to_zpub);
  emscripten::function("raw_build_master_pubkey_export", &raw_build_master_pubkey_export);
  emscripten::function("raw_is_valid_pkh", &raw_is_valid_pkh);
  emscripten::function("raw_sig_file_to_hex", &raw_sig_file_to_hex);
  emscripten::function("raw_verify_message", &raw_verify_message);
  emscripten::function("raw_verify_hash", &raw_verify_hash);
  emscripten::function("raw_shamir_split_coil", &raw_shamir_split_coil);
  emscripten::function("raw_shamir_combine_shares", &raw_shamir_combine_shares);
}
