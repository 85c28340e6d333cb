// The body of the custom-address search worker, apart from the worker's own globals so that it
// runs under test against the real module: validate, compile the prefix, choose the backend,
// then test candidates batch by batch until a verified match, the attempt limit or "stop".
import type { VanityModule } from "../wasm/vanity";
import { WebGpuUnavailableError } from "./gpu/device";
import { runGpuSearch, type MnemonicGpu } from "./gpu/mnemonicSearch";
import { mnemonicSelfTest } from "./gpu/selfTest";
import { runPointSearch, type PointSearchEnvironment } from "./pointSearch";
import { CPU_ADAPTER, onCpu, type StartMessage } from "./protocol";
import {
  SearchFailure,
  check,
  failureOf,
  startAtRandomEntropy,
} from "./searchFailure";

export const MESSAGES = {
  backend: "Choose Automatic or CPU for the backend.",
  keyMode: "Choose an extended key, mnemonic, or raw key.",
  steps: "Steps must be between 1 and 16.",
  maxAttempts: "Attempt limit must be a nonnegative safe integer.",
  exhausted: "Mnemonic entropy range exhausted. Start a fresh search.",
  cpuChosen: "CPU selected",
  gpuSelfTest:
    "Comparing the GPU mnemonic derivation with the CPU implementation…",
} as const;

export interface SearchEnvironment extends PointSearchEnvironment {
  /** Sets up the GPU phrase pipeline; WebGpuUnavailableError sends the search to the CPU. */
  openGpu: () => Promise<MnemonicGpu>;
}

function validate(options: StartMessage): void {
  if (options.backend !== "auto" && options.backend !== "cpu")
    throw new SearchFailure(MESSAGES.backend);
  if (!["extended", "mnemonic", "raw"].includes(options.keyMode))
    throw new SearchFailure(MESSAGES.keyMode);
  const steps = options.steps ?? 1;
  if (!Number.isInteger(steps) || steps < 1 || steps > 16)
    throw new SearchFailure(MESSAGES.steps);
  for (const limit of [options.maxAttempts, options.cpuMaxAttempts ?? 0])
    if (!Number.isSafeInteger(limit) || limit < 0)
      throw new SearchFailure(MESSAGES.maxAttempts);
}

// A GPU failure other than WebGPU's absence ends the search with its own message.
const gpuFailure = (error: unknown) =>
  failureOf(error, "GPU mnemonic derivation failed.");

/** The checked GPU pipeline, or null and the reason the CPU is used instead. */
async function chooseGpu(
  options: StartMessage,
  env: SearchEnvironment,
): Promise<{ gpu: MnemonicGpu | null; reason: string }> {
  if (options.backend === "cpu")
    return { gpu: null, reason: MESSAGES.cpuChosen };
  env.post({ type: "status", message: "Preparing GPU mnemonic derivation…" });
  let gpu: MnemonicGpu;
  try {
    gpu = await env.openGpu();
  } catch (error) {
    if (error instanceof WebGpuUnavailableError)
      return { gpu: null, reason: error.message };
    throw gpuFailure(error);
  }
  try {
    env.post({ type: "status", message: MESSAGES.gpuSelfTest });
    await mnemonicSelfTest(gpu, env.module);
  } catch (error) {
    gpu.destroy();
    throw gpuFailure(error);
  }
  return { gpu, reason: "" };
}

// Batches run back to back for this long before the worker reports progress and yields to its
// events ("stop"). A batch is one pass of the kernel's lanes (a few milliseconds); yielding after
// each one cost as much again in a worker, whose chained zero-delay timers engines delay to 4 ms.
const SLICE_MS = 50;

async function searchLoop(
  options: StartMessage,
  env: SearchEnvironment,
): Promise<void> {
  const { module, post } = env;
  const lanes = check(module.vanity_lanes()).lanes;
  const started = env.now();
  const limited = options.maxAttempts > 0;
  let attempts = 0;
  while (!env.stopped()) {
    if (limited && attempts >= options.maxAttempts) {
      post({ type: "limit", attempts });
      return;
    }
    const sliceEnd = env.now() + SLICE_MS;
    do {
      const remaining = limited ? options.maxAttempts - attempts : lanes;
      const batch = check(
        module.vanity_mnemonic_batch(Math.min(lanes, remaining)),
      );
      if (batch.status === 2) throw new SearchFailure(MESSAGES.exhausted);
      attempts += batch.tested;
      if (batch.status === 1) {
        postMatch(env, attempts);
        return;
      }
    } while (
      env.now() < sliceEnd &&
      !(limited && attempts >= options.maxAttempts)
    );
    const seconds = (env.now() - started) / 1000;
    post({
      type: "progress",
      adapter: CPU_ADAPTER,
      attempts,
      seconds,
      rate: seconds > 0 ? attempts / seconds : 0,
    });
    await env.yieldToEvents();
  }
}

function postMatch(env: SearchEnvironment, attempts: number): void {
  const found = check(env.module.vanity_mnemonic_verify());
  env.post(
    {
      type: "match",
      pkh: found.pkh,
      bytes: found.keyDocument,
      attempts,
      adapter: CPU_ADAPTER,
    },
    [found.keyDocument.buffer],
  );
}

/** Runs one search to its end; always wipes the module's session. */
export async function runSearch(
  options: StartMessage,
  env: SearchEnvironment,
): Promise<void> {
  try {
    validate(options);
    check(env.module.vanity_set_prefix(options.prefix, options.insensitive));
    if (options.keyMode !== "mnemonic") {
      await runPointSearch(options, env);
      return;
    }
    const { gpu, reason } = await chooseGpu(options, env);
    if (gpu) {
      try {
        await runGpuSearch(options, env, gpu).catch((error: unknown) => {
          throw gpuFailure(error);
        });
      } finally {
        gpu.destroy();
      }
      return;
    }
    check(env.module.vanity_set_prefix(options.prefix, options.insensitive));
    startAtRandomEntropy(env.random, (e) =>
      env.module.vanity_mnemonic_start(e),
    );
    env.post({ type: "backend", adapter: CPU_ADAPTER, reason });
    await searchLoop(onCpu(options), env);
  } catch (error) {
    if (!env.stopped())
      env.post({
        type: "error",
        message:
          error instanceof SearchFailure
            ? error.message
            : "Address generation failed.",
      });
  } finally {
    env.module.vanity_clear();
    if (env.stopped()) env.post({ type: "stopped" });
  }
}
