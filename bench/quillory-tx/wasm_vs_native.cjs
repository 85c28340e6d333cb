// Planning (and reading, planning and signing) a payment from 10,000 notes, in WebAssembly and
// natively, side by side in one run. Build first:
//   cmake --build --preset native --target tx_bench
//   NODE_PATH=/usr/share/nodejs cmake --build --preset wasm --target quillory_tx_bench_cjs
// then: node bench/quillory-tx/wasm_vs_native.cjs
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const build = path.join(__dirname, "..", "..", "build");
const cases = [
  { wasm: "plan", native: "BM_PlanFrom10kNotes", iterations: 20 },
  {
    wasm: "create_and_sign",
    native: "BM_CreateAndSignFrom10kNotes",
    iterations: 5,
  },
];

function nativeFigures() {
  const filter = cases.map((c) => `^${c.native}$`).join("|");
  const out = execFileSync(
    path.join(build, "native", "bench", "tx_bench"),
    [`--benchmark_filter=${filter}`, "--benchmark_format=json"],
    { encoding: "utf8", maxBuffer: 1 << 24 },
  );
  const figures = {};
  // ms; on a shared machine CPU time is the comparable figure, wall time is shown beside it
  for (const b of JSON.parse(out).benchmarks)
    figures[b.name] = { cpu: b.cpu_time, wall: b.real_time };
  return figures;
}

async function main() {
  const factory = require(
    path.join(build, "wasm-bench", "quillory_tx_bench.node.cjs"),
  );
  const bench = await factory({
    wasmBinary: fs.readFileSync(
      path.join(build, "wasm-bench", "quillory_tx_bench.node.wasm"),
    ),
  });
  const native = nativeFigures();
  for (const c of cases) {
    bench.benchmark(c.wasm, 1); // warm-up
    const before = process.cpuUsage();
    const wall = bench.benchmark(c.wasm, c.iterations);
    const used = process.cpuUsage(before);
    const cpu = (used.user + used.system) / 1000 / c.iterations;
    const here = native[c.native];
    console.log(
      `${c.wasm.padEnd(16)} CPU native ${here.cpu.toFixed(1)} ms, wasm ${cpu.toFixed(1)} ms, ` +
        `ratio ${(cpu / here.cpu).toFixed(2)}× (goal ≤ 2×) | wall native ` +
        `${here.wall.toFixed(1)} ms, wasm ${wall.toFixed(1)} ms`,
    );
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
