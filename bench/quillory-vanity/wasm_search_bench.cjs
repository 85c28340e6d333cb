// The phrase search of the WebAssembly module (the one the interface's workers run) against the
// single-stream bound, in one run: candidates per CPU-second of an unmatchable search, then
// OpenSSL's SHA-512 compressions per second ÷ 4 096 (one candidate's PBKDF2).
//
//   node bench/quillory-vanity/wasm_search_bench.cjs [SECONDS] [MODULE_DIR]
//
// Needs `cmake --build --preset wasm --target quillory_vanity_wasm_cjs`. CPU time, not wall
// time, is what is compared, so that a shared machine's load changes the figures less. MODULE_DIR
// (default build/wasm-dist) lets two builds of the module be measured one after the other.
"use strict";
const { execFileSync } = require("node:child_process");
const { randomFillSync } = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");

const seconds = Number(process.argv[2] ?? 10);
const dist =
  process.argv[3] ?? path.join(__dirname, "..", "..", "build", "wasm-dist");

// Long enough for the optimising tier's background compilation to be installed before timing.
const warmUpMs = 2000;

function value(answer) {
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

async function wasmRate() {
  const name = "quillory_vanity_wasm";
  const m = await require(path.join(dist, `${name}.node.cjs`))({
    wasmBinary: fs.readFileSync(path.join(dist, `${name}.node.wasm`)),
  });
  const { lanes } = value(m.vanity_lanes());
  // A leading 1 followed by more digits never occurs, so the search never stops early.
  value(m.vanity_set_prefix("11", false));
  value(m.vanity_mnemonic_start(randomFillSync(new Uint8Array(32))));
  const search = (ms) => {
    const start = performance.now();
    let tested = 0;
    while (performance.now() - start < ms)
      tested += value(m.vanity_mnemonic_batch(lanes)).tested;
    return tested;
  };
  search(warmUpMs);
  const cpu0 = process.cpuUsage();
  const tested = search(seconds * 1000);
  const cpu = process.cpuUsage(cpu0);
  value(m.vanity_clear());
  return {
    lanes,
    tested,
    perCpuSecond: tested / ((cpu.user + cpu.system) / 1e6),
  };
}

function opensslBound() {
  const out = execFileSync(
    "openssl",
    ["speed", "-seconds", "2", "-bytes", "8192", "sha512"],
    { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] },
  );
  const line = out.trim().split("\n").pop();
  const kBps = Number(line.trim().split(/\s+/).pop().replace(/k$/, ""));
  return (kBps * 1000) / 128 / 4096;
}

(async () => {
  const wasm = await wasmRate();
  const bound = opensslBound();
  console.log(
    JSON.stringify({
      wasmCandidatesPerCpuSecond: Math.round(wasm.perCpuSecond),
      lanes: wasm.lanes,
      tested: wasm.tested,
      boundCandidatesPerSecond: Math.round(bound),
      ratio: Number((wasm.perCpuSecond / bound).toFixed(3)),
    }),
  );
})();
