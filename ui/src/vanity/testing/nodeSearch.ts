// The worker body's environment under Node, with the real search module: batches count as
// yields, "stop" arrives after `stopAfter` of them, and WebGPU is refused by the real device
// set-up (Node has none, like a web view without it).
import { randomFillSync } from "node:crypto";
import type { VanityModule } from "../../wasm/vanity";
import { requestGpuDevice } from "../gpu/device";
import type { FromWorker, StartMessage } from "../protocol";
import { runSearch, type SearchEnvironment } from "../search";
import { loadNodeVanity } from "./node-module";

const noWebGpu = () =>
  requestGpuDevice().then((): never => {
    throw new Error("Node unexpectedly exposes WebGPU");
  });

export function nodeEnvironment(
  module: VanityModule,
  events: FromWorker[],
  stopAfter = Infinity,
): SearchEnvironment {
  let batches = 0;
  return {
    module,
    post: (m) => events.push(m),
    stopped: () => batches >= stopAfter,
    yieldToEvents: async () => {
      batches++;
    },
    now: () => performance.now(),
    random: (bytes) => randomFillSync(bytes),
    openGpu: noWebGpu,
    openPointGpu: noWebGpu,
  };
}

/** Runs one search on a fresh module; `adjust` may replace parts of the environment. */
export async function runNodeSearch(
  options: StartMessage,
  stopAfter = Infinity,
  adjust: (env: SearchEnvironment) => SearchEnvironment = (env) => env,
): Promise<FromWorker[]> {
  const module = await loadNodeVanity();
  const events: FromWorker[] = [];
  await runSearch(options, adjust(nodeEnvironment(module, events, stopAfter)));
  return events;
}
