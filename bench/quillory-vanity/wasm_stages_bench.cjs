// Where one phrase candidate's time goes in the WebAssembly build: CPU microseconds per call of
// each stage (the PBKDF2 and the whole batch run one batch of the module's lanes), under Node.
//
//   node bench/quillory-vanity/wasm_stages_bench.cjs
//
// Needs `cmake --build --preset wasm --target quillory_vanity_bench_cjs`.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const dir = path.join(__dirname, "..", "..", "build", "wasm-bench");
const runs = {
  phrase: 2000,
  "pbkdf2-batch": 100,
  "master-key": 2000,
  "public-key": 300,
  inverse: 2000,
  pkh: 2000,
  address: 2000,
  "candidate-batch": 100,
};

require(path.join(dir, "quillory_vanity_bench.node.cjs"))({
  wasmBinary: fs.readFileSync(
    path.join(dir, "quillory_vanity_bench.node.wasm"),
  ),
}).then((bench) => {
  const lanes = bench.lanes();
  for (const [what, count] of Object.entries(runs)) {
    bench.stage(what, Math.max(1, count / 10)); // warm-up
    const cpu0 = process.cpuUsage();
    bench.stage(what, count);
    const cpu = process.cpuUsage(cpu0);
    const us = (cpu.user + cpu.system) / count;
    console.log(`${what.padEnd(16)} ${us.toFixed(1).padStart(9)} µs`);
  }
  console.log(`lanes per batch  ${lanes}`);
});
