// Loops over the stages of one custom-address phrase candidate under a JavaScript engine,
// for bench/quillory-vanity/wasm_stages_bench.cjs. A benchmark module only: never part of the
// interface's bundle.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "bench_error.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/field6.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/secret.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/pbkdf2_lanes.hpp"
#include "quillory/vanity/prefix.hpp"

namespace {

using namespace quillory;
using Clock = std::chrono::steady_clock;

// Views the string's bytes in place with no copy, so the span is only usable while that string
// lives; the temporary "mnemonic" strings below last until their call returns.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A fixed 24-word phrase, its seed, master key and public key: the inputs of each stage.
struct Inputs {
  vanity::Entropy entropy{};
  std::string phrase;
  keys::Sha512Digest seed{};
  std::array<std::uint8_t, 32> private_key{};
  chain::cheetah::Point point;
};

// Builds the inputs once, on first use, as a function-local static; stage() calls this before
// starting its clock, so the PBKDF2 and key setup are never inside a timed loop.
const Inputs& inputs() {
  static const Inputs in = [] {
    Inputs i;
    // A fixed pattern truncated to a byte: byte 0 is 11, byte 1 is 48, and byte 7 is 270 mod 256 =
    // 14.
    for (std::size_t b = 0; b < i.entropy.size(); ++b)
      i.entropy[b] = static_cast<std::uint8_t>(b * 37 + 11);
    i.phrase = std::string(keys::mnemonic_from_entropy(i.entropy)->sentence.str());
    std::array<std::span<const std::uint8_t>, 1> one = {bytes_of(i.phrase)};
    std::array<keys::Sha512Digest, 1> seed{};
    // The seed follows the BIP39 rule with an empty passphrase: salt "mnemonic", 2048 rounds, run
    // through the lanes kernel with a single password.
    vanity::pbkdf2_hmac_sha512_lanes(vanity::best_pbkdf2_kernel(), one,
                                     bytes_of(std::string("mnemonic")), 2048, seed);
    i.seed = seed[0];
    std::array<std::uint8_t, 32> chain_code{};
    // Only the private key is kept; the chain code is discarded.
    keys::derive_master_key(i.seed, i.private_key, chain_code);
    i.point = *keys::public_key_from_bytes(i.private_key);
    return i;
  }();
  return in;
}

template <class Body>
double microseconds_per_call(int count, Body body) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) body();
  // Returns the mean time per call: for example, 2000 µs over 1000 calls gives 2.
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

// Being volatile, each store to it must happen, so the timed bodies are not optimised away.
volatile std::uint64_t sink;

// Microseconds per call of one stage.
double stage(const std::string& what, int count) {
  const Inputs& in = inputs();
  if (what == "phrase")
    return microseconds_per_call(
        count, [&] { sink = keys::mnemonic_from_entropy(in.entropy)->sentence.str().size(); });
  if (what == "pbkdf2-batch") {
    const auto& kernel = vanity::best_pbkdf2_kernel();
    // Puts the same phrase in every lane, so one call fills all of them and the time is per batch
    // rather than per phrase.
    std::vector<std::span<const std::uint8_t>> passwords(kernel.lanes, bytes_of(in.phrase));
    std::vector<keys::Sha512Digest> out(kernel.lanes);
    return microseconds_per_call(count, [&] {
      vanity::pbkdf2_hmac_sha512_lanes(kernel, passwords, bytes_of(std::string("mnemonic")), 2048,
                                       out);
      sink = out[0][0];
    });
  }
  if (what == "master-key")
    return microseconds_per_call(count, [&] {
      std::array<std::uint8_t, 32> key{}, chain_code{};
      keys::derive_master_key(in.seed, key, chain_code);
      sink = key[0];
    });
  if (what == "public-key")
    return microseconds_per_call(
        count, [&] { sink = keys::public_key_from_bytes(in.private_key)->x.c[0]; });
  if (what == "inverse")
    return microseconds_per_call(count, [&] { sink = chain::cheetah::inverse(in.point.x).c[0]; });
  if (what == "pkh")
    return microseconds_per_call(
        count, [&] { sink = chain::cheetah::public_key_hash(in.point).limbs[0]; });
  if (what == "address")
    return microseconds_per_call(count,
                                 [&] { sink = chain::cheetah::address_text(in.point).size(); });
  if (what == "candidate-batch") {
    auto masks = *vanity::compile_prefix("11", false);
    vanity::MnemonicSearch search(masks, vanity::best_pbkdf2_kernel());
    search.start(in.entropy);
    // Each call tests 1024 candidates from the search started at the fixed entropy, so the time is
    // per batch of 1024.
    return microseconds_per_call(count, [&] { sink = search.batch(1024).tested; });
  }
  bench::throw_error("unknown stage: " + what);
}

}  // namespace

// Also exports the lane count, so the script can turn "pbkdf2-batch" times into per-phrase times.
EMSCRIPTEN_BINDINGS(quillory_vanity_stage_bench) {
  emscripten::function("stage", &stage);
  emscripten::function(
      "lanes", +[] { return static_cast<int>(vanity::best_pbkdf2_kernel().lanes); });
}
