// Timing loops of the custom-address point walk under a JavaScript engine, for
// bench/quillory-vanity/wasm_point_bench.cjs. A benchmark module only: never part of the
// interface's bundle.
#include <emscripten/bind.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_error.hpp"
#include "point_walk_workload.hpp"
#include "quillory/vanity/point_walk.hpp"

namespace {

using namespace quillory;

// Milliseconds per point or candidate over `iterations` of them.
double benchmark(const std::string& what, int iterations) {
  bench::PlainPointWalk plain;
  bench::SearchPointWalk search;
  vanity::PointWalk walk;
  walk.start(bench::point_walk_start(), UINT64_MAX);
  std::uint64_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  if (what == "step-chain-addition") {
    for (int i = 0; i < iterations; ++i) plain.step();
    sink += plain.point().x.c[0];
  } else if (what == "step-batched") {
    for (int i = 0; i < iterations; ++i) sink += walk.next().x.c[0];
  } else if (what == "candidate-chain-addition") {
    for (int i = 0; i < iterations; ++i) sink += plain.candidate() ? 1 : 0;
  } else if (what == "candidate-search") {
    sink += search.candidates(static_cast<std::size_t>(iterations));
  } else {
    bench::throw_error("unknown benchmark " + what);
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  if (sink == 42) bench::throw_error("unreachable");  // keeps the work from being optimised away
  return elapsed.count() / iterations;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_vanity_point_bench) { emscripten::function("benchmark", &benchmark); }
