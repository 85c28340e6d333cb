// The custom-address search worker: one search at a time, "stop" honoured between batches.
import { loadWasmModule } from "../wasm/loader";
import type { VanityModule } from "../wasm/vanity";
import { requestGpuDevice } from "./gpu/device";
import { MnemonicGpuSearch } from "./gpu/mnemonicPipeline";
import { GpuSearch } from "./gpu/pointPipeline";
import { bundledAssets } from "./gpu/shaders";
import type { FromWorker, ToWorker } from "./protocol";
import { runSearch } from "./search";

const scope = self as unknown as {
  postMessage(message: FromWorker, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<ToWorker>) => void) | null;
};

// A pipeline on its own device; the device is released when the pipeline cannot be built.
async function openPipeline<T>(
  create: (
    device: Awaited<ReturnType<typeof requestGpuDevice>>,
    assets: ReturnType<typeof bundledAssets>,
  ) => Promise<T>,
): Promise<T> {
  const device = await requestGpuDevice();
  try {
    return await create(device, bundledAssets());
  } catch (error) {
    device.destroy();
    throw error;
  }
}

// Yields to the worker's events through a message to itself: a chain of zero-delay timers is
// held to 4 ms a step by the engines, idle time the search would otherwise lose.
const wakeUp = new MessageChannel();
let waiting: (() => void) | null = null;
wakeUp.port1.onmessage = () => {
  const resume = waiting;
  waiting = null;
  resume?.();
};
function yieldToEvents(): Promise<void> {
  return new Promise((resolve) => {
    waiting = resolve;
    wakeUp.port2.postMessage(null);
  });
}

let active = false;
let stopRequested = false;

async function start(
  message: Extract<ToWorker, { type: "start" }>,
): Promise<void> {
  active = true;
  stopRequested = false;
  try {
    let module: VanityModule;
    try {
      module = await loadWasmModule<VanityModule>("quillory_vanity_wasm");
    } catch {
      scope.postMessage({
        type: "error",
        message: "Could not load the address generator.",
      });
      return;
    }
    await runSearch(message, {
      module,
      post: (m, transfer) => scope.postMessage(m, transfer ?? []),
      stopped: () => stopRequested,
      yieldToEvents,
      now: () => performance.now(),
      random: (bytes) => crypto.getRandomValues(bytes),
      openGpu: () => openPipeline(MnemonicGpuSearch.create),
      openPointGpu: () => openPipeline(GpuSearch.create),
    });
  } finally {
    active = false;
  }
}

scope.onmessage = (event) => {
  const message = event.data;
  if (message.type === "stop") stopRequested = true;
  else if (message.type === "start" && !active) void start(message);
};
