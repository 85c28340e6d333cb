// The phrase search of the WebAssembly module in the web view's own engine (WebKitGTK's
// JavaScriptCore) beside Node's V8 and the single-stream bound, in one run: the module runs its
// unmatchable search inside the smallest GTK + WebKitGTK program (bench/startup), started by
// WebKitWebDriver under Xvfb; its candidates are divided by the CPU seconds the web process
// used meanwhile (/proc/<pid>/stat). Then the same under Node, then OpenSSL's SHA-512.
//
//   source scripts/xvfb.sh && flock /tmp/quillory-e2e.lock \
//     node bench/quillory-vanity/webkit_search_bench.mjs [SECONDS] [MODULE_DIR]
//
// Needs the wasm preset's quillory_vanity_wasm_es and quillory_vanity_wasm_cjs and the native
// preset's startup_reference. MODULE_DIR (default build/wasm-dist) holds the
// quillory_vanity_wasm.node.wasm to measure (both flavours share one .wasm); the page loads it
// with build/wasm-dist's ES glue.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import {
  HostSession,
  makeProfile,
  repoRoot,
} from "../../e2e/lib/webdriver.mjs";

const seconds = Number(process.argv[2] ?? 8);
const dist = join(repoRoot, "build/wasm-dist");
const moduleDir = process.argv[3] ?? dist;
const reference = join(
  repoRoot,
  "build/native/bench-programs/startup_reference",
);
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

function children(pid) {
  return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
    readFileSync(`/proc/${pid}/task/${task}/children`, "utf8")
      .split(" ")
      .filter(Boolean)
      .map(Number),
  );
}

function webProcess(hostPid) {
  const found = children(hostPid).filter((pid) =>
    readlinkSync(`/proc/${pid}/exe`).endsWith("WebKitWebProcess"),
  );
  if (found.length !== 1)
    throw new Error(`expected one web process, found ${found.length}`);
  return found[0];
}

function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / clockTicks;
}

async function webkitRate() {
  const session = await HostSession.start(makeProfile("vanity-bench"), {
    binary: reference,
  });
  try {
    const web = webProcess(session.hostPid());
    const loaded = await session.executeAsync(
      async (glue, wasm) => {
        const url = URL.createObjectURL(
          new Blob([glue], { type: "text/javascript" }),
        );
        const factory = (await import(url)).default;
        const binary = Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0));
        const m = await factory({ wasmBinary: binary });
        const value = (answer) => {
          if (!answer.ok) throw new Error(answer.error);
          return answer.value;
        };
        const { lanes } = value(m.vanity_lanes());
        value(m.vanity_set_prefix("11", false));
        value(
          m.vanity_mnemonic_start(crypto.getRandomValues(new Uint8Array(32))),
        );
        value(m.vanity_mnemonic_batch(lanes)); // compiles the hot path before timing
        window.searchBatch = () => value(m.vanity_mnemonic_batch(lanes)).tested;
        return lanes;
      },
      // Imported from a blob, the glue has no base address to name its (unused) .wasm file by.
      readFileSync(join(dist, "quillory_vanity_wasm.mjs"), "utf8").replaceAll(
        "import.meta.url",
        JSON.stringify("http://localhost/"),
      ),
      readFileSync(join(moduleDir, "quillory_vanity_wasm.node.wasm")).toString(
        "base64",
      ),
    );
    if (loaded.error) throw new Error(loaded.error);
    const cpu0 = cpuSeconds(web);
    const run = await session.executeAsync((ms) => {
      const start = performance.now();
      let tested = 0;
      while (performance.now() - start < ms) tested += window.searchBatch();
      return tested;
    }, seconds * 1000);
    if (run.error) throw new Error(run.error);
    return {
      lanes: loaded.value,
      perCpuSecond: run.value / (cpuSeconds(web) - cpu0),
    };
  } finally {
    await session.quit();
  }
}

const webkit = await webkitRate();
const node = JSON.parse(
  execFileSync(
    "node",
    [
      join(repoRoot, "bench/quillory-vanity/wasm_search_bench.cjs"),
      String(seconds),
      moduleDir,
    ],
    { encoding: "utf8" },
  ),
);
const bound = node.boundCandidatesPerSecond;
console.log(
  JSON.stringify({
    webkitCandidatesPerCpuSecond: Math.round(webkit.perCpuSecond),
    nodeCandidatesPerCpuSecond: node.wasmCandidatesPerCpuSecond,
    lanes: webkit.lanes,
    boundCandidatesPerSecond: bound,
    webkitRatio: Number((webkit.perCpuSecond / bound).toFixed(3)),
    nodeRatio: node.ratio,
  }),
);
