// Timing loops over the chain model under a JavaScript engine, for
// bench/quillory-chain/wasm_bench.mjs. A benchmark module only: never part of the interface's
// bundle.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <vector>

#include "bench_error.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tip5.hpp"

namespace {

using emscripten::val;
using namespace quillory::chain;

std::vector<std::uint8_t> bytes_of(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// Timing loops: each returns a value derived from the work so nothing is optimised away.
double bench_permutations(int count) {
  Tip5State state{};
  for (std::size_t i = 0; i < 16; ++i) state[i] = gl::montify(i + 1);
  for (int i = 0; i < count; ++i) tip5_permute(state);
  return static_cast<double>(state[0] >> 12);
}

double bench_hash_varlen(int elements, int count) {
  std::vector<uint64_t> input(static_cast<std::size_t>(elements));
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = i * 0x9e3779b97f4a7c15ULL % gl::kP;
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= hash_varlen(input).limbs[0];
  return static_cast<double>(acc >> 12);
}

double bench_cue_jam(const val& jam_bytes, int count) {
  const auto bytes = bytes_of(jam_bytes);
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) {
    Arena arena;
    auto noun = cue(arena, bytes);
    if (!noun) quillory::bench::throw_error(noun.message());
    total += jam(arena, *noun).size();
  }
  return static_cast<double>(total);
}

// The id of a transaction of `spends` spends, each a copy of the given version-1 raw
// transaction's first spend under its own name.
double bench_transaction_id(const val& raw_tx_jam, int spends, int count) {
  Arena arena;
  auto noun = cue(arena, bytes_of(raw_tx_jam));
  if (!noun) quillory::bench::throw_error(noun.message());
  auto tx = decode_raw_tx_v1(arena, *noun);
  if (!tx) quillory::bench::throw_error(tx.message());
  std::vector<SpendEntry> entries;
  for (int i = 0; i < spends; ++i) {
    SpendEntry entry = tx->spends.items[0];
    entry.name.last.limbs[0] = static_cast<uint64_t>(i);
    entries.push_back(entry);
  }
  auto built = make_spends(arena, std::move(entries));
  if (!built) quillory::bench::throw_error(built.message());
  uint64_t acc = 0;
  for (int i = 0; i < count; ++i) acc ^= transaction_id(arena, *built).limbs[0];
  return static_cast<double>(acc >> 12);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_chain_bench) {
  emscripten::function("benchPermutations", &bench_permutations);
  emscripten::function("benchHashVarlen", &bench_hash_varlen);
  emscripten::function("benchCueJam", &bench_cue_jam);
  emscripten::function("benchTransactionId", &bench_transaction_id);
}
