// The chain benchmarks under Node, on the WebAssembly build of the same sources.
// Build first: NODE_PATH=/usr/share/nodejs cmake --preset wasm &&
//   NODE_PATH=/usr/share/nodejs cmake --build --preset wasm --target quillory_chain_bench_cjs
// Run: node bench/quillory-chain/wasm_bench.mjs
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { performance } from "node:perf_hooks";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const dist = join(root, "build", "wasm-bench");
const require = createRequire(import.meta.url);
const create = require(join(dist, "quillory_chain_bench.node.cjs"));
const chain = await create({
  wasmBinary: readFileSync(join(dist, "quillory_chain_bench.node.wasm")),
});

const rawTx = new Uint8Array(
  readFileSync(join(root, "tests", "fixtures", "chain", "v1", "raw-tx.jam")),
);

// Every export answers {ok, value} or {ok: false, error}.
function valueOf(answer) {
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

// Runs `work(n)` with n growing until one run takes at least `minMs`, then reports per unit.
function measure(name, work, unit, scale = 1) {
  let n = 1;
  let ms = 0;
  for (;;) {
    const start = performance.now();
    work(n);
    ms = performance.now() - start;
    if (ms >= 500) break;
    n *= 4;
  }
  const perSecond = (n * scale) / (ms / 1000);
  console.log(
    `${name.padEnd(28)} ${perSecond.toExponential(3)} ${unit}  (${((ms / n) * 1000).toFixed(2)} us per run, n=${n})`,
  );
}

measure(
  "tip5 permutation",
  (n) => valueOf(chain.benchPermutations(n)),
  "permutations/s",
);
measure(
  "hash-varlen 1000 elements",
  (n) => valueOf(chain.benchHashVarlen(1000, n)),
  "bytes/s",
  8000,
);
measure(
  "cue+jam v1 raw-tx fixture",
  (n) => valueOf(chain.benchCueJam(rawTx, n)),
  "bytes/s",
  2 * 1064,
);
measure(
  "txid of 100-spend tx",
  (n) => valueOf(chain.benchTransactionId(rawTx, 100, n)),
  "ids/s",
);
