// Key, address, signature and backup-share helpers for the interface. Failures throw a
// JavaScript Error whose message is the core's text.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <chrono>
#include <string>
#include <vector>

#include "js_bytes.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/extended_key.hpp"
#include "quillory/chain/cheetah/keyfile.hpp"
#include "quillory/chain/cheetah/message_signing.hpp"
#include "quillory/chain/cheetah/wallet.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/shamir/shamir.hpp"

namespace {

using emscripten::val;
using namespace quillory;
namespace cheetah = chain::cheetah;

[[noreturn]] void throw_error(const std::string& message) {
  val::global("Error").new_(message).throw_();
  __builtin_unreachable();
}

template <class T>
T take(Result<T>&& result) {
  if (!result.ok()) throw_error(result.message());
  return std::move(result).value();
}

using quillory::wasm::bytes_of;
using quillory::wasm::to_uint8_array;

std::vector<std::string> strings_of(const val& array) {
  return emscripten::vecFromJSArray<std::string>(array);
}

val generate_key() {
  auto mnemonic = take(keys::generate_key());
  val words = val::array();
  const std::string& sentence = mnemonic.sentence.str();
  for (std::size_t start = 0; start <= sentence.size();) {
    std::size_t end = sentence.find(' ', start);
    if (end == std::string::npos) end = sentence.size();
    words.call<void>("push", sentence.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The record goes straight from its wiping buffer into a JavaScript string.
val wallet_from_key(const std::string& text) {
  return val(take(keys::Wallet::from_key(text)).to_json().str());
}

std::string validate_wallet_key(const std::string& text) {
  return take(keys::validate_wallet_key(text));
}

val extended_key_info(const std::string& text) {
  auto info = take(keys::extended_key_info(text));
  val out = val::object();
  out.set("kind", info.kind);
  out.set("protocol_version", info.protocol_version);
  out.set("depth", info.depth);
  out.set("index", info.index);
  out.set("parent_fingerprint_hex", info.parent_fingerprint_hex);
  return out;
}

val zprv_to_coil(const std::string& text) {
  return to_uint8_array(take(keys::zprv_to_coil(text)).view());
}

val parse_wallet_keyfile(const val& bytes) {
  return val(take(keys::parse_wallet_keyfile(bytes_of(bytes))).to_json().str());
}

std::string cheetah_pkh_b58(const val& x, const val& y) {
  return take(cheetah::cheetah_pkh_b58(strings_of(x), strings_of(y)));
}

std::string cheetah_point_b58(const val& x, const val& y) {
  return take(cheetah::cheetah_point_b58(strings_of(x), strings_of(y)));
}

std::string master_pubkey_to_zpub(const val& x, const val& y, const val& chain_code) {
  return take(keys::master_pubkey_to_zpub(strings_of(x), strings_of(y), bytes_of(chain_code)));
}

val build_master_pubkey_export(const val& x, const val& y, const val& chain_code) {
  return to_uint8_array(
      take(keys::build_master_pubkey_export(strings_of(x), strings_of(y), bytes_of(chain_code))));
}

bool is_valid_pkh(const std::string& text) { return cheetah::is_valid_pkh(text); }

val sig_file_to_hex(const val& bytes) {
  auto hex = take(cheetah::sig_file_to_hex(bytes_of(bytes)));
  val out = val::object();
  out.set("chal", hex.challenge);
  out.set("sig", hex.signature);
  return out;
}

bool verify_message(const std::string& key, const std::string& chal, const std::string& sig,
                    const val& message) {
  return take(cheetah::verify_message(key, chal, sig, bytes_of(message)));
}

bool verify_hash(const std::string& key, const std::string& chal, const std::string& sig,
                 const std::string& hash) {
  return take(cheetah::verify_hash(key, chal, sig, hash));
}

val shamir_split_coil(const val& coil, int k, int n, const val& random) {
  auto shares = take(shamir::shamir_split_coil(bytes_of(coil), k, n, bytes_of(random)));
  val out = val::array();
  for (const auto& share : shares) out.call<void>("push", share);
  return out;
}

val shamir_combine_shares(const val& shares) {
  return to_uint8_array(take(shamir::shamir_combine_shares(strings_of(shares))).view());
}

// Milliseconds per operation over `iterations` runs, for the benchmark script under Node.
double bench(const std::string& what, int iterations) {
  const cheetah::Scalar key =
      *cheetah::scalar_from_hex("41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b");
  const std::string phrase =
      "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion "
      "salt salon village raccoon chair demise neutral school confirm";
  cheetah::Point point = cheetah::mul_generator(key);
  chain::Digest m{{1, 2, 3, 4, 5}};
  auto sig = *cheetah::sign_digest(key, m);
  std::uint64_t sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) {
    if (what == "pubkey") {
      sink += cheetah::mul_generator(key).x.c[0];
    } else if (what == "address") {
      sink += cheetah::public_key_hash(point).limbs[0];
    } else if (what == "sign") {
      sink += cheetah::sign_digest(key, m)->challenge.w[0];
    } else if (what == "verify") {
      sink += cheetah::verify_signature(point, m, sig) ? 1 : 0;
    } else if (what == "phrase") {
      auto mnemonic = keys::parse_mnemonic(phrase);
      auto seed = keys::mnemonic_to_seed(*mnemonic);
      auto derived = keys::ExtendedKey::from_seed(seed.view(), 1);
      sink += cheetah::public_key_hash(derived->public_key).limbs[0];
    } else {
      throw_error("unknown benchmark " + what);
    }
  }
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (sink == 42) throw_error("unreachable");
  return elapsed.count() / iterations;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_keys) {
  emscripten::function("generateKey", &generate_key);
  emscripten::function("walletFromKey", &wallet_from_key);
  emscripten::function("validateWalletKey", &validate_wallet_key);
  emscripten::function("extended_key_info", &extended_key_info);
  emscripten::function("zprv_to_coil", &zprv_to_coil);
  emscripten::function("parse_wallet_keyfile", &parse_wallet_keyfile);
  emscripten::function("cheetah_pkh_b58", &cheetah_pkh_b58);
  emscripten::function("cheetahPkhB58", &cheetah_pkh_b58);
  emscripten::function("cheetah_point_b58", &cheetah_point_b58);
  emscripten::function("master_pubkey_to_zpub", &master_pubkey_to_zpub);
  emscripten::function("build_master_pubkey_export", &build_master_pubkey_export);
  emscripten::function("is_valid_pkh", &is_valid_pkh);
  emscripten::function("sig_file_to_hex", &sig_file_to_hex);
  emscripten::function("verify_message", &verify_message);
  emscripten::function("verify_hash", &verify_hash);
  emscripten::function("shamir_split_coil", &shamir_split_coil);
  emscripten::function("shamir_combine_shares", &shamir_combine_shares);
  emscripten::function("benchmark", &bench);
}
