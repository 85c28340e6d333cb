// The custom-address point walk inside the WebAssembly build under Node, the search's batched
// walk as a ratio to adding G with the chain's affine addition, measured side by side in one run,
// in CPU time per point or per candidate
// (after building the wasm preset's quillory_vanity_bench_cjs):
//   node bench/quillory-vanity/wasm_point_bench.cjs [ROUNDS]
const fs = require("fs");
const path = require("path");

const folder = path.join(__dirname, "..", "..", "build", "wasm-bench");
const factory = require(path.join(folder, "quillory_vanity_bench.node.cjs"));
const wasmBinary = fs.readFileSync(
  path.join(folder, "quillory_vanity_bench.node.wasm"),
);

const pairs = [
  ["step", 200000],
  ["candidate", 40000],
];
const rounds = Number(process.argv[2] ?? 3);

// Microseconds of this process's CPU time per point or candidate: the machine is shared, so
// wall-clock time would count other programs' turns.
function cpuMicros(bench, what, iterations) {
  const before = process.cpuUsage();
  bench.benchmark(what, iterations);
  const used = process.cpuUsage(before);
  return (used.user + used.system) / iterations;
}

factory({ wasmBinary }).then((bench) => {
  for (const [what, iterations] of pairs) {
    const reference = `${what}-chain-addition`;
    const batched = what === "step" ? "step-batched" : "candidate-search";
    bench.benchmark(reference, 50); // warm-up, and the generator tables
    bench.benchmark(batched, 50);
    for (let round = 0; round < rounds; round++) {
      const before = cpuMicros(bench, reference, iterations);
      const after = cpuMicros(bench, batched, iterations);
      console.log(
        `${what.padEnd(9)} chain addition ${before.toFixed(2)} µs, ` +
          `batched ${after.toFixed(2)} µs, ` +
          `speed-up ${(before / after).toFixed(2)}×`,
      );
    }
  }
});
