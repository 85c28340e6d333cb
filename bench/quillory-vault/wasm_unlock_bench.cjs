// Unlock time of the WebAssembly vault core under Node with the parameters of every new vault,
// and the memory it takes. Run: node bench/quillory-vault/wasm_unlock_bench.cjs [iterations]
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const dist = path.resolve(__dirname, "../../build/wasm-dist");
const iterations = Number(process.argv[2] || 10);

async function main() {
  const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
  const vault = await factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
  const password = "benchmark password";
  const built = JSON.parse(valueOf(vault.buildVault(password)));
  vault.freeVaultKey(built.vaultKey);
  const record = JSON.stringify(built.vault);
  const times = [];
  const cpuStart = process.cpuUsage();
  for (let i = 0; i < iterations; i++) {
    const start = process.hrtime.bigint();
    const unlocked = JSON.parse(valueOf(vault.unlockVault(password, record)));
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    vault.freeVaultKey(unlocked.vaultKey);
  }
  const cpu = process.cpuUsage(cpuStart);
  const cpuMs = (cpu.user + cpu.system) / 1000 / iterations;
  times.sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / times.length;
  const mib = (bytes) => (bytes / 1048576).toFixed(0);
  console.log(
    `unlock (m=131072 KiB, t=3, p=1), ${iterations} runs: mean ${mean.toFixed(1)} ms, ` +
      `median ${times[times.length >> 1].toFixed(1)} ms, min ${times[0].toFixed(1)} ms, ` +
      `CPU ${cpuMs.toFixed(1)} ms per unlock`,
  );
  console.log(
    `wasm linear memory ${mib(vault.HEAP8.length)} MiB, ` +
      `peak process RSS ${mib(process.resourceUsage().maxRSS * 1024)} MiB`,
  );
}

// Every export answers {ok, value} or {ok: false, error}.
function valueOf(answer) {
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
