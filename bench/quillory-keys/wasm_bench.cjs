// Runs the key benchmarks inside the WebAssembly build under Node:
//   node bench/quillory-keys/wasm_bench.cjs   (after building the wasm preset)
const fs = require("fs");
const path = require("path");

const dist = path.join(__dirname, "..", "..", "build", "wasm-dist");
const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
const wasmBinary = fs.readFileSync(
  path.join(dist, "quillory_core_wasm.node.wasm"),
);

factory({ wasmBinary }).then((m) => {
  const runs = {
    pubkey: 300,
    address: 3000,
    sign: 200,
    verify: 100,
    phrase: 100,
  };
  for (const [what, iterations] of Object.entries(runs)) {
    m.benchmark(what, 5); // warm-up, and the generator table
    const answer = m.benchmark(what, iterations);
    if (!answer.ok) throw new Error(answer.error);
    const ms = answer.value;
    console.log(`${what.padEnd(8)} ${(ms * 1000).toFixed(1)} µs per operation`);
  }
  if (
    !m.is_valid_pkh("9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt")
      .value
  ) {
    throw new Error("address check failed under WebAssembly");
  }
});
