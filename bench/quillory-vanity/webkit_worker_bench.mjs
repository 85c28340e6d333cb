// The phrase search as the interface's worker runs it, in the web view's own engine (WebKitGTK's
// JavaScriptCore): the module in a dedicated worker of the smallest WebKitGTK program, its
// batches under two ways of yielding to the worker's events, alternated, in candidates per
// wall-clock second of that worker:
//   "timer": one batch, then a zero-delay timer (engines hold a chain of these to 4 ms a step);
//   "slice": batches back to back for 50 ms, then a message to the worker itself.
//
//   source scripts/xvfb.sh && flock /tmp/quillory-e2e.lock \
//     node bench/quillory-vanity/webkit_worker_bench.mjs [SECONDS] [ROUNDS]
//
// Needs the wasm preset's quillory_vanity_wasm_es and quillory_vanity_wasm_cjs and the native
// preset's startup_reference.
// Wall-clock time is what the person waiting sees; on a loaded machine compare the two loops
// within one run only.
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

const seconds = Number(process.argv[2] ?? 4);
const rounds = Number(process.argv[3] ?? 2);

// Runs inside the worker: loads the module, then answers {mode, ms} with candidates tested.
function workerMain() {
  let search = null;
  const wake = new MessageChannel();
  let waiting = null;
  wake.port1.onmessage = () => waiting?.();
  const viaMessage = () =>
    new Promise((resolve) => {
      waiting = resolve;
      wake.port2.postMessage(null);
    });
  const viaTimer = () => new Promise((resolve) => setTimeout(resolve, 0));
  async function run(mode, ms) {
    const start = performance.now();
    let tested = 0;
    while (performance.now() - start < ms) {
      const sliceEnd = performance.now() + (mode === "slice" ? 50 : 0);
      do tested += search();
      while (performance.now() < sliceEnd);
      await (mode === "slice" ? viaMessage() : viaTimer());
    }
    return tested / ((performance.now() - start) / 1000);
  }
  self.onmessage = async ({ data }) => {
    if (data.glue) {
      // startUnmatchableSearch is defined beside this function in the worker's source.
      search = (await startUnmatchableSearch(data.glue, data.wasm)).batch;
      self.postMessage("ready");
    } else {
      self.postMessage(await run(data.mode, data.ms));
    }
  };
}

const session = await HostSession.start(makeProfile("vanity-worker-bench"), {
  binary: join(repoRoot, "build/native/bench-programs/startup_reference"),
});
try {
  const loaded = await session.executeAsync(
    async (main, start, glue, wasm) => {
      const blobUrl = (text) =>
        URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
      const worker = new Worker(
        blobUrl(`const startUnmatchableSearch = ${start};\n(${main})()`),
      );
      const reply = () =>
        new Promise((resolve, reject) => {
          worker.onmessage = (event) => resolve(event.data);
          worker.onerror = (event) => reject(new Error(event.message));
        });
      const binary = Uint8Array.from(atob(wasm), (c) => c.charCodeAt(0));
      worker.postMessage({ glue: blobUrl(glue), wasm: binary });
      await reply();
      window.measure = (mode, ms) => {
        worker.postMessage({ mode, ms });
        return reply();
      };
      return true;
    },
    workerMain.toString(),
    startUnmatchableSearch.toString(),
    esGlue(),
    moduleBase64(),
  );
  if (loaded.error) throw new Error(loaded.error);
  const measure = async (mode, ms) => {
    const answer = await session.executeAsync(
      (m, t) => window.measure(m, t),
      mode,
      ms,
    );
    if (answer.error) throw new Error(answer.error);
    return answer.value;
  };
  await measure("slice", 2000); // warm-up: the optimising tier is installed meanwhile
  const rates = { timer: [], slice: [] };
  for (let i = 0; i < rounds; ++i)
    for (const mode of ["timer", "slice"])
      rates[mode].push(Math.round(await measure(mode, seconds * 1000)));
  console.log(JSON.stringify({ candidatesPerSecond: rates }));
} finally {
  await session.quit();
}
