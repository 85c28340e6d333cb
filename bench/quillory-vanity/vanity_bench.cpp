/*
 * Benchmarks of the vanity search's candidate work, each fast path next to a plain one.
 * PBKDF2-HMAC-SHA512 over a fixed phrase is timed as one stream and then through every available
 * lane kernel. Whole mnemonic candidates compare the reference per-entropy derivation with
 * MnemonicSearch batches. Point-walk steps and whole candidates compare repeated affine addition
 * of G, through bench::PlainPointWalk, with the batched PointWalk and PointSearch. Searches use
 * unmatchable masks, so no batch is cut short by a hit.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "point_walk_workload.hpp"
#include "quillory/keys/sha2.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/parallel_search.hpp"
#include "quillory/vanity/pbkdf2_lanes.hpp"
#include "quillory/vanity/point_walk.hpp"

// Side by side in one run: the straightforward candidate (libsodium's PBKDF2, one phrase at a
// time) against the lane search, per candidate. items_per_second is candidates per second.
namespace {

using namespace quillory;

const std::string kPhrase =
    "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt "
    "salon village raccoon chair demise neutral school confirm";

// The span views the text's bytes without copying, so the text must outlive it; the callers here
// pass the static kPhrase and a string literal.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void Pbkdf2SingleStream(benchmark::State& state) {
  keys::Sha512Digest out{};
  for (auto _ : state) {
    // These are the BIP-39 seed parameters with an empty passphrase: salt "mnemonic" and 2,048
    // iterations.
    keys::pbkdf2_hmac_sha512(bytes_of(kPhrase), bytes_of("mnemonic"), 2048, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Pbkdf2SingleStream)->Unit(benchmark::kMicrosecond);

void Pbkdf2Lanes(benchmark::State& state) {
  // range(0) indexes the list of available kernels; DenseRange registers one benchmark per kernel,
  // so three kernels give arguments 0, 1 and 2.
  const auto kernel =
      vanity::available_pbkdf2_kernels().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(std::string(kernel.name));
  // Every lane gets the same phrase. Items count the lanes, so the per-candidate rate can be
  // compared directly with the single stream.
  std::vector<std::span<const std::uint8_t>> passwords(kernel.lanes, bytes_of(kPhrase));
  std::vector<keys::Sha512Digest> out(kernel.lanes);
  for (auto _ : state) {
    vanity::pbkdf2_hmac_sha512_lanes(kernel, passwords, bytes_of("mnemonic"), 2048, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kernel.lanes));
}
BENCHMARK(Pbkdf2Lanes)
    ->DenseRange(0, static_cast<int>(vanity::available_pbkdf2_kernels().size()) - 1)
    ->Unit(benchmark::kMicrosecond);

void CandidateStraightforward(benchmark::State& state) {
  vanity::Entropy entropy{};
  entropy.fill(0x5a);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vanity::reference_candidate_address(entropy));
    // Bumping the last entropy byte makes each iteration derive a different candidate.
    ++entropy[31];
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CandidateStraightforward)->Unit(benchmark::kMicrosecond);

void CandidateLaneSearch(benchmark::State& state) {
  vanity::MnemonicSearch search(vanity::unmatchable_masks(), vanity::best_pbkdf2_kernel());
  vanity::Entropy entropy{};
  entropy.fill(0x5a);
  search.start(entropy);
  std::int64_t tested = 0;
  // Throughput adds up the tested count each batch reports, not the number of iterations.
  for (auto _ : state) tested += static_cast<std::int64_t>(search.batch(search.lanes()).tested);
  state.SetItemsProcessed(tested);
  state.SetLabel(std::string(vanity::best_pbkdf2_kernel().name));
}
BENCHMARK(CandidateLaneSearch)->Unit(benchmark::kMicrosecond);

// The point walk of the "raw" and "extended" kinds: the points alone, then whole candidates (point,
// address, prefix test), each against adding G with the chain's affine addition.
void PointStepChainAddition(benchmark::State& state) {
  bench::PlainPointWalk walk;
  for (auto _ : state) {
    walk.step();
    benchmark::DoNotOptimize(walk.point());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointStepChainAddition)->Unit(benchmark::kMicrosecond);

void PointStepBatched(benchmark::State& state) {
  vanity::PointWalk walk;
  // The walk starts at the same point as bench::PlainPointWalk, so both paths step through the
  // same points.
  walk.start(bench::point_walk_start(), UINT64_MAX);
  for (auto _ : state) benchmark::DoNotOptimize(walk.next());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointStepBatched)->Unit(benchmark::kMicrosecond);

void PointCandidateChainAddition(benchmark::State& state) {
  bench::PlainPointWalk walk;
  for (auto _ : state) benchmark::DoNotOptimize(walk.candidate());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointCandidateChainAddition)->Unit(benchmark::kMicrosecond);

void PointCandidateSearch(benchmark::State& state) {
  bench::SearchPointWalk walk;
  std::int64_t tested = 0;
  // Each call asks for 128 candidates, and the sum of the tested counts gives the items processed.
  for (auto _ : state) tested += static_cast<std::int64_t>(walk.candidates(128));
  state.SetItemsProcessed(tested);
}
BENCHMARK(PointCandidateSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
