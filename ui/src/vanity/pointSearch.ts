// The worker body for the private-key kinds ("raw" and "extended"): every lane walks from its
// own random starting key by adding G, on the GPU point pipeline when it passes its self-test,
// else lane 0 alone on the CPU. A match is re-derived by the module's key import before it is
// reported, and its address is the CPU reference digest's.
import type { VanityModule } from "../wasm/vanity";
import { WebGpuUnavailableError } from "./gpu/device";
import { digestText, sameDigest, type GpuRecord } from "./gpu/layout";
import { POINT_WORDS, type GpuSearch } from "./gpu/pointPipeline";
import { pointSelfTest, prefixLengthOf } from "./gpu/selfTest";
import {
  CPU_ADAPTER,
  onCpu,
  type FromWorker,
  type StartMessage,
} from "./protocol";
import { SearchFailure, check, failureOf } from "./searchFailure";

/** What the search needs of the point pipeline. */
export type PointGpu = Pick<
  GpuSearch,
  "adapterName" | "initialize" | "setActiveLanes" | "dispatch" | "destroy"
>;

export const POINT_SEARCH_MESSAGES = {
  lanes: "Choose between 1 and 256 GPU lanes.",
  checking: "Checking WebGPU availability…",
  selfTest: "Checking GPU results against WASM…",
  seeding: "Generating private starting keys…",
  verification: "GPU match failed independent WASM verification.",
  exhausted: "Search offset range exhausted. Start a fresh search.",
  derivation: "GPU mnemonic derivation failed.",
  cpuChosen: "CPU selected",
} as const;

export const DEFAULT_POINT_LANES = 64;
const CPU_BATCH = 128;

/** What a search body is given by its worker (or by a test). */
export interface PointSearchEnvironment {
  module: VanityModule;
  post: (message: FromWorker, transfer?: Transferable[]) => void;
  stopped: () => boolean;
  /** Lets a "stop" arrive between batches (a zero-delay timer in the worker). */
  yieldToEvents: () => Promise<void>;
  now: () => number;
  random: (bytes: Uint8Array) => void;
  /** Sets up the GPU point pipeline; WebGpuUnavailableError sends the search to the CPU. */
  openPointGpu: () => Promise<PointGpu>;
}

interface Found {
  lane: number;
  offset: number;
  /** The GPU's digest of the candidate; the CPU's reference must equal it. */
  digest?: ArrayLike<number>;
}

function laneCount(options: StartMessage): number {
  const lanes = options.lanes ?? DEFAULT_POINT_LANES;
  if (!Number.isInteger(lanes) || lanes < 1 || lanes > 256)
    throw new SearchFailure(POINT_SEARCH_MESSAGES.lanes);
  return lanes;
}

/** The checked point pipeline, or null and the reason the CPU is used instead. */
async function choosePointGpu(
  options: StartMessage,
  env: PointSearchEnvironment,
): Promise<{ gpu: PointGpu | null; reason: string }> {
  if (options.backend === "cpu")
    return { gpu: null, reason: POINT_SEARCH_MESSAGES.cpuChosen };
  env.post({ type: "status", message: POINT_SEARCH_MESSAGES.checking });
  let gpu: PointGpu;
  try {
    gpu = await env.openPointGpu();
  } catch (error) {
    if (error instanceof WebGpuUnavailableError)
      return { gpu: null, reason: error.message };
    throw failureOf(error, POINT_SEARCH_MESSAGES.derivation);
  }
  try {
    env.post({ type: "status", message: POINT_SEARCH_MESSAGES.selfTest });
    await pointSelfTest(gpu, env.module);
  } catch (error) {
    gpu.destroy();
    throw failureOf(error, POINT_SEARCH_MESSAGES.derivation);
  }
  return { gpu, reason: "" };
}

/** Draws random seeds for every lane until the module accepts one; each is wiped. */
function seedLanes(
  module: VanityModule,
  lanes: number,
  random: (bytes: Uint8Array) => void,
): void {
  const seed = new Uint8Array(32);
  try {
    for (let lane = 0; lane < lanes; lane++) {
      do random(seed);
      while (!check(module.vanity_set_seed(lane, seed)));
    }
  } finally {
    seed.fill(0);
  }
}

/** The prefix compiled again and the lanes seeded, after the self-test's own use. */
function prepareSession(
  options: StartMessage,
  env: PointSearchEnvironment,
  lanes: number,
): number[] {
  const masks = check(
    env.module.vanity_set_prefix(options.prefix, options.insensitive),
  );
  check(env.module.vanity_reset(lanes));
  env.post({ type: "status", message: POINT_SEARCH_MESSAGES.seeding });
  seedLanes(env.module, lanes, env.random);
  return masks;
}

/** The re-derived key document of a match and its address; every refusal wipes. */
function verifyFound(
  options: StartMessage,
  env: PointSearchEnvironment,
  found: Found,
): { pkh: string; keyDocument: Uint8Array } {
  const { module } = env;
  const reference = module.vanity_reference_candidate(found.lane, found.offset);
  if (
    !reference.ok ||
    (found.digest && !sameDigest(found.digest, reference.value.digest))
  )
    throw new SearchFailure(POINT_SEARCH_MESSAGES.verification);
  const chainCode = new Uint8Array(32);
  try {
    let verified;
    if (options.keyMode === "extended") {
      env.random(chainCode);
      verified = module.vanity_verify_extended_match(
        found.lane,
        found.offset,
        chainCode,
      );
    } else verified = module.vanity_verify_match(found.lane, found.offset);
    if (!verified.ok)
      throw new SearchFailure(POINT_SEARCH_MESSAGES.verification);
    const pkh = digestText(reference.value.digest);
    if (verified.value.pkh !== pkh) {
      verified.value.keyDocument.fill(0);
      throw new SearchFailure(POINT_SEARCH_MESSAGES.verification);
    }
    return { pkh, keyDocument: verified.value.keyDocument };
  } finally {
    chainCode.fill(0);
  }
}

type Batch = (remaining: number) => Promise<{
  tested: number;
  found: Found | null;
}>;

/** The loop both backends share: batches until a match, the limit or "stop". */
async function walk(
  options: StartMessage,
  env: PointSearchEnvironment,
  adapter: string,
  batch: Batch,
): Promise<void> {
  const started = env.now();
  let attempts = 0;
  while (!env.stopped()) {
    const limited = options.maxAttempts > 0;
    if (limited && attempts >= options.maxAttempts) {
      env.post({ type: "limit", attempts });
      return;
    }
    const result = await batch(
      limited ? options.maxAttempts - attempts : Infinity,
    );
    attempts += result.tested;
    if (result.found) {
      const match = verifyFound(options, env, result.found);
      env.post(
        {
          type: "match",
          pkh: match.pkh,
          bytes: match.keyDocument,
          attempts,
          adapter,
        },
        [match.keyDocument.buffer],
      );
      return;
    }
    const seconds = (env.now() - started) / 1000;
    env.post({
      type: "progress",
      adapter,
      attempts,
      seconds,
      rate: seconds > 0 ? attempts / seconds : 0,
    });
  }
}

function cpuBatch(env: PointSearchEnvironment): Batch {
  return async (remaining) => {
    const { module } = env;
    const result = check(
      module.vanity_cpu_batch(Math.min(CPU_BATCH, remaining)),
    );
    if (result.status === 2)
      throw new SearchFailure(POINT_SEARCH_MESSAGES.exhausted);
    const found =
      result.status === 1
        ? { lane: 0, offset: check(module.vanity_cpu_match_offset()) }
        : null;
    if (!found) await env.yieldToEvents();
    return { tested: result.tested, found };
  };
}

/** Lane points at offset 0 from the module's own starting keys (26 words per lane). */
function lanePoints(
  module: VanityModule,
  lanes: number,
): Uint32Array<ArrayBuffer> {
  const points = new Uint32Array(lanes * POINT_WORDS);
  for (let lane = 0; lane < lanes; lane++)
    points.set(
      check(module.vanity_reference_candidate(lane, 0)).point,
      lane * POINT_WORDS,
    );
  return points;
}

function gpuBatch(options: StartMessage, gpu: PointGpu, lanes: number): Batch {
  const steps = options.steps ?? 1;
  return async (remaining) => {
    // Never more candidates than remain: fewer lanes, then fewer steps.
    const active = Math.min(lanes, remaining);
    const perLane = Math.min(steps, Math.max(1, Math.floor(remaining / lanes)));
    gpu.setActiveLanes(active);
    const records: GpuRecord[] = (await gpu.dispatch(perLane)).slice(0, active);
    if (records.some((r) => r.status === 3))
      throw new SearchFailure(POINT_SEARCH_MESSAGES.derivation);
    const tested = records.reduce((sum, r) => sum + r.tested, 0);
    const hit = records.find((r) => r.status === 1);
    if (hit)
      return {
        tested,
        found: { lane: hit.lane, offset: hit.offset, digest: hit.digest },
      };
    if (records.some((r) => r.status === 2))
      throw new SearchFailure(POINT_SEARCH_MESSAGES.exhausted);
    return { tested, found: null };
  };
}

/** Runs one "raw" or "extended" search after the prefix was checked; the caller wipes. */
export async function runPointSearch(
  options: StartMessage,
  env: PointSearchEnvironment,
): Promise<void> {
  const lanes = laneCount(options);
  check(env.module.vanity_reset(lanes));
  const { gpu, reason } = await choosePointGpu(options, env);
  if (!gpu) {
    prepareSession(options, env, lanes);
    check(env.module.vanity_cpu_start());
    env.post({ type: "backend", adapter: CPU_ADAPTER, reason });
    await walk(onCpu(options), env, CPU_ADAPTER, cpuBatch(env));
    return;
  }
  try {
    const masks = prepareSession(options, env, lanes);
    gpu.initialize(lanePoints(env.module, lanes), masks, prefixLengthOf(masks));
    const adapter = "WebGPU · " + gpu.adapterName;
    env.post({ type: "backend", adapter, reason: "" });
    await walk(options, env, adapter, gpuBatch(options, gpu, lanes)).catch(
      (error: unknown) => {
        throw failureOf(error, POINT_SEARCH_MESSAGES.derivation);
      },
    );
  } finally {
    gpu.destroy();
  }
}
