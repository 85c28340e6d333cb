// Timing loops over keys and signatures under a JavaScript engine, for bench/keys/wasm_bench.cjs.
// A benchmark module only: never part of the interface's bundle.
#include <emscripten/bind.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_error.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"

namespace {

using namespace quillory;
namespace cheetah = chain::cheetah;

// Milliseconds per operation over `iterations` runs, for the benchmark script under Node.
double benchmark(const std::string& what, int iterations) {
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
      bench::throw_error("unknown benchmark " + what);
    }
  }
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (sink == 42) bench::throw_error("unreachable");  // keeps the work from being optimised away
  return elapsed.count() / iterations;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_keys_bench) { emscripten::function("benchmark", &benchmark); }
