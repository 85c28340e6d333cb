/*
 * Micro-benchmarks of the chain model: the Tip5 permutation, variable-length hashing, transaction
 * ids, and jam and cue serialisation. BigTransaction builds one transaction from a fixture by
 * cloning its first spend under distinct names, and it is the shared input of the id, cue and jam
 * benchmarks. The flat-list benchmarks use a large noun with no repeated atoms instead. Each
 * benchmark reports items or bytes per second through the library's counters, with all setup done
 * before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quillory/chain/codec.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/tip5.hpp"

namespace quillory::chain {
namespace {

// Reads the whole fixture under QUILLORY_FIXTURES_DIR/chain/ as bytes; a file that cannot be
// opened gives an empty vector, not an error.
std::vector<uint8_t> fixture(const char* name) {
  std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/chain/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_Tip5Permutation(benchmark::State& state) {
  Tip5State s{};
  // The 16 elements start as 1 to 16 in Montgomery form, and each permutation runs on the previous
  // one's output, so no two calls see the same input.
  for (uint64_t i = 0; i < 16; ++i) s[i] = gl::montify(i + 1);
  for (auto _ : state) {
    tip5_permute(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Tip5Permutation);

void BM_HashVarlen(benchmark::State& state) {
  std::vector<uint64_t> input(static_cast<std::size_t>(state.range(0)));
  // Each element is reduced by gl::kP so that every input is a field element, e.g. i = 0 gives 0.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = i * 0x9e3779b97f4a7c15ULL % gl::kP;
  for (auto _ : state) benchmark::DoNotOptimize(hash_varlen(input));
  // Eight bytes are counted per element: with Arg(1000), each iteration counts 8,000 bytes.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 8);
}
BENCHMARK(BM_HashVarlen)->Arg(10)->Arg(1000)->Arg(100000);

// A version-1 transaction of `count` spends: the fixture's spend under `count` names.
struct BigTransaction {
  Arena arena;
  Spends spends;
  std::vector<uint8_t> jam_bytes;
  explicit BigTransaction(std::size_t count) {
    const auto bytes = fixture("v1/raw-tx.jam");
    const auto tx = decode_raw_tx_v1(arena, cue(arena, bytes).value()).value();
    std::vector<SpendEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
      SpendEntry entry = tx.spends.items[0];
      // Only limb 0 of the last half of the name is overwritten with the index, which is enough to
      // make the names differ: count 100 gives 0 to 99.
      entry.name.last.limbs[0] = i;
      entries.push_back(entry);
    }
    spends = make_spends(arena, std::move(entries)).value();
    // The jammed noun is a three-part tuple of the atom 1, the encoded id and the encoded spends,
    // and these bytes are what BM_Cue and BM_Jam process.
    const Noun noun = arena.tuple(
        {arena.atom(1), encode(arena, transaction_id(arena, spends)), encode(arena, spends)});
    jam_bytes = jam(arena, noun);
  }
};

void BM_TransactionId100Spends(benchmark::State& state) {
  // Reading the fixture, building the spends and computing the first id all happen here, outside
  // the timed loop.
  BigTransaction tx(100);
  for (auto _ : state) benchmark::DoNotOptimize(transaction_id(tx.arena, tx.spends));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransactionId100Spends)->Unit(benchmark::kMillisecond);

void BM_Cue(benchmark::State& state) {
  BigTransaction tx(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Each cue gets a fresh arena, so nouns from earlier iterations don't pile up in it.
    Arena arena;
    benchmark::DoNotOptimize(cue(arena, tx.jam_bytes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tx.jam_bytes.size()));
}
BENCHMARK(BM_Cue)->Arg(100);

void BM_Jam(benchmark::State& state) {
  BigTransaction tx(static_cast<std::size_t>(state.range(0)));
  Arena arena;
  // The noun is decoded once from the prepared bytes, and throughput counts those input bytes, not
  // the output of each jam.
  const Noun noun = cue(arena, tx.jam_bytes).value();
  for (auto _ : state) benchmark::DoNotOptimize(jam(arena, noun));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(tx.jam_bytes.size()));
}
BENCHMARK(BM_Jam)->Arg(100);

// A noun without sharing (a long list of distinct atoms), so jam and cue handle every atom.
void BM_CueFlatList(benchmark::State& state) {
  Arena source;
  std::vector<Noun> items;
  // Multiplying by an odd constant modulo 2^64 is one-to-one, so the 100,000 atoms are distinct
  // and jam finds nothing to share.
  for (uint64_t i = 0; i < 100000; ++i) items.push_back(source.atom(i * 0x9e3779b97f4a7c15ULL));
  const auto bytes = jam(source, source.list(items));
  for (auto _ : state) {
    Arena arena;
    benchmark::DoNotOptimize(cue(arena, bytes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CueFlatList)->Unit(benchmark::kMillisecond);

void BM_JamFlatList(benchmark::State& state) {
  Arena arena;
  std::vector<Noun> items;
  for (uint64_t i = 0; i < 100000; ++i) items.push_back(arena.atom(i * 0x9e3779b97f4a7c15ULL));
  const Noun list = arena.list(items);
  // The output size is taken once before the loop, since every jam of the same list gives the same
  // bytes.
  const auto size = static_cast<int64_t>(jam(arena, list).size());
  for (auto _ : state) benchmark::DoNotOptimize(jam(arena, list));
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_JamFlatList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory::chain
