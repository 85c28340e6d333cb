/*
 * Benchmarks of key work: public key from a scalar, address digest and text, Schnorr signing and
 * verification, the PBKDF2 seed from a phrase, and the whole phrase-to-address derivation. One
 * fixed private key and one fixed phrase serve as inputs throughout.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/keys/bip39.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/keys/message_signing.hpp"
#include "quillory/keys/sha2.hpp"

namespace {

using namespace quillory;
namespace cheetah = chain::cheetah;

const cheetah::Scalar kKey =
    *cheetah::scalar_from_hex("41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b");
const std::string kPhrase =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";

void PublicKeyFromPrivateKey(benchmark::State& state) {
  cheetah::Scalar k = kKey;
  for (auto _ : state) {
    cheetah::Point p = cheetah::mul_generator(k);
    benchmark::DoNotOptimize(p);
    // Bumping the lowest word changes the scalar in each iteration, so each multiplication works
    // on a new key.
    k.w[0] += 1;
  }
}
BENCHMARK(PublicKeyFromPrivateKey);

void AddressFromPublicKey(benchmark::State& state) {
  cheetah::Point p = cheetah::mul_generator(kKey);
  for (auto _ : state) {
    auto digest = cheetah::public_key_hash(p);
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(AddressFromPublicKey);

void AddressTextFromPublicKey(benchmark::State& state) {
  cheetah::Point p = cheetah::mul_generator(kKey);
  for (auto _ : state) benchmark::DoNotOptimize(cheetah::address_text(p));
}
BENCHMARK(AddressTextFromPublicKey);

void Sign(benchmark::State& state) {
  chain::Digest m{{1, 2, 3, 4, 5}};
  for (auto _ : state) {
    auto sig = cheetah::sign_digest(kKey, m);
    benchmark::DoNotOptimize(sig);
    // The message changes in each iteration, so every signature is over a new digest.
    m.limbs[0] += 1;
  }
}
BENCHMARK(Sign);

void Verify(benchmark::State& state) {
  chain::Digest m{{1, 2, 3, 4, 5}};
  cheetah::Point p = cheetah::mul_generator(kKey);
  // One signature is made before the loop, and every iteration verifies the same key, message and
  // signature.
  auto sig = *cheetah::sign_digest(kKey, m);
  for (auto _ : state) benchmark::DoNotOptimize(cheetah::verify_signature(p, m, sig));
}
BENCHMARK(Verify);

void Pbkdf2Seed(benchmark::State& state) {
  // The phrase is parsed before the loop, so only the seed derivation is timed.
  auto mnemonic = keys::parse_mnemonic(kPhrase);
  for (auto _ : state) benchmark::DoNotOptimize(keys::mnemonic_to_seed(*mnemonic));
}
BENCHMARK(Pbkdf2Seed);

// The whole derivation the vanity search repeats: phrase checks, PBKDF2, master key (with its
// retries), public key and address digest.
void PhraseToAddress(benchmark::State& state) {
  for (auto _ : state) {
    // Here parsing and its checks are inside the loop, as part of the measured derivation.
    auto mnemonic = keys::parse_mnemonic(kPhrase);
    auto seed = keys::mnemonic_to_seed(*mnemonic);
    auto key = keys::ExtendedKey::from_seed(seed.view(), 1);
    benchmark::DoNotOptimize(cheetah::public_key_hash(key->public_key));
  }
}
BENCHMARK(PhraseToAddress);

}  // namespace
