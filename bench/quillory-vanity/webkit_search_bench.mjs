// The phrase search of the WebAssembly module in the web view's own engine (WebKitGTK's
// JavaScriptCore) beside Node's V8 and the single-stream bound, in one run: the module runs its
// unmatchable search inside the smallest GTK + WebKitGTK program (bench/startup), started by
// WebKitWebDriver under Xvfb; its candidates are divided by the CPU seconds the web process
// used meanwhile (/proc/<pid>/stat). Then the same under Node, then OpenSSL's SHA-512.
// Timing starts only once the page has painted (WebKit's compositor and its rasteriser spend
// about half a CPU-second on the first frames) and after a warm-up long enough for
// JavaScriptCore's optimising tier (OMG, compiled on a helper thread) to be installed: both
// used to fall into the timed window and counted against the engine.
//
//   source scripts/xvfb.sh && flock /tmp/quillory-e2e.lock \
//     node bench/quillory-vanity/webkit_search_bench.mjs [SECONDS] [MODULE_DIR]
//
// Needs the wasm preset's quillory_vanity_wasm_es and quillory_vanity_wasm_cjs and the native
// preset's startup_reference. MODULE_DIR (default build/wasm-dist) holds the
// quillory_vanity_wasm.node.wasm to measure (both flavours share one .wasm); the page loads it
// with that directory's ES glue (quillory_vanity_wasm.mjs), or build/wasm-dist's when it has
// none.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import {
  HostSession,
  makeProfile,
  repoRoot,
} from "../../e2e/lib/webdriver.mjs";
import {
  esGlue,
  moduleBase64,
  startUnmatchableSearch,
} from "./webkit_module.mjs";

const seconds = Number(process.argv[2] ?? 8);
const moduleDir = process.argv[3] ?? join(repoRoot, "build/wasm-dist");
const reference = join(
  repoRoot,
  "build/native/bench-programs/startup_reference",
);
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const warmUpMs = 2000;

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

// Waits until the web process is idle (under 2 % of a core over half a second), at most 20 s.
async function settle(session, pid) {
  for (let i = 0; i < 40; ++i) {
    const before = cpuSeconds(pid);
    await session.executeAsync(
      (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      500,
    );
    if (cpuSeconds(pid) - before < 0.01) return;
  }
}

async function webkitRate() {
  const session = await HostSession.start(makeProfile("vanity-bench"), {
    binary: reference,
  });
  try {
    const web = webProcess(session.hostPid());
    const loaded = await session.executeAsync(
      async (glue, wasm, start) => {
        const url = URL.createObjectURL(
          new Blob([glue], { type: "text/javascript" }),
        );
        const binary = Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0));
        const { lanes, batch } = await (0, eval)(`(${start})`)(url, binary);
        window.searchBatch = batch;
        return lanes;
      },
      esGlue(moduleDir),
      moduleBase64(moduleDir),
      startUnmatchableSearch.toString(),
    );
    if (loaded.error) throw new Error(loaded.error);
    const search = (ms) => {
      const start = performance.now();
      let tested = 0;
      while (performance.now() - start < ms) tested += window.searchBatch();
      return tested;
    };
    await settle(session, web);
    const warm = await session.executeAsync(search, warmUpMs);
    if (warm.error) throw new Error(warm.error);
    const cpu0 = cpuSeconds(web);
    const run = await session.executeAsync(search, seconds * 1000);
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
