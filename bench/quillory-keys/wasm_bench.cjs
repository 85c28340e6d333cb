// Runs the key benchmarks inside the WebAssembly build under Node (after building the wasm
// preset's quillory_keys_bench_cjs and quillory_core_wasm_cjs): node bench/quillory-keys/wasm_bench.cjs
// The timing loops live in the benchmark module; the address check runs in the shipped core.
const fs = require("fs");
const path = require("path");

const build = path.join(__dirname, "..", "..", "build");
function instantiate(folder, name) {
  const factory = require(path.join(build, folder, `${name}.node.cjs`));
  const wasmBinary = fs.readFileSync(
    path.join(build, folder, `${name}.node.wasm`),
  );
  return factory({ wasmBinary });
}

Promise.all([
  instantiate("wasm-bench", "quillory_keys_bench"),
  instantiate("wasm-dist", "quillory_core_wasm"),
]).then(([bench, core]) => {
  const runs = {
    pubkey: 300,
    address: 3000,
    sign: 200,
    verify: 100,
    phrase: 100,
  };
  for (const [what, iterations] of Object.entries(runs)) {
    bench.benchmark(what, 5); // warm-up, and the generator table
    const ms = bench.benchmark(what, iterations);
    console.log(`${what.padEnd(8)} ${(ms * 1000).toFixed(1)} µs per operation`);
  }
  if (
    !core.is_valid_pkh(
      "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt",
    ).value
  ) {
    throw new Error("address check failed under WebAssembly");
  }
});
