// The phrase search on the GPU: the CPU prepares each batch's key blocks from the entropy
// counter, the GPU derives and tests them, and a match is recomputed on the CPU, whose digest
// must equal the GPU's word for word before the match is reported.
import type { VanityModule } from "../../wasm/vanity";
import type { FromWorker, StartMessage } from "../protocol";
import { SearchFailure, check, startAtRandomEntropy } from "../searchFailure";
import { digestText, sameDigest, type GpuRecord } from "./layout";
import type { MnemonicGpuSearch } from "./mnemonicPipeline";
import { prefixLengthOf, prepareKeyBlocks } from "./selfTest";

/** What the search needs of the phrase pipeline. */
export type MnemonicGpu = Pick<
  MnemonicGpuSearch,
  "adapterName" | "initialize" | "dispatch" | "secretBuffersWiped" | "destroy"
>;

export const GPU_MESSAGES = {
  reason: "24-word mnemonic search.",
  derivation: "GPU mnemonic derivation failed.",
  recovery: "GPU mnemonic match failed CPU recovery verification.",
  digest: "GPU mnemonic address failed CPU verification.",
  exhausted: "Mnemonic entropy range exhausted. Start a fresh search.",
} as const;

export const DEFAULT_MNEMONIC_LANES = 4096;

interface GpuSearchEnvironment {
  module: VanityModule;
  post: (message: FromWorker, transfer?: Transferable[]) => void;
  stopped: () => boolean;
  now: () => number;
  random: (bytes: Uint8Array) => void;
}

/** The verified match of a GPU record, or a failure; the key document is wiped on refusal. */
function verifyMatch(
  module: VanityModule,
  record: GpuRecord,
): { pkh: string; keyDocument: Uint8Array } {
  const verified = module.vanity_mnemonic_gpu_verify(record.lane);
  if (!verified.ok) throw new SearchFailure(GPU_MESSAGES.recovery);
  const { keyDocument, digest } = verified.value;
  if (!sameDigest(record.digest, digest)) {
    keyDocument.fill(0);
    throw new SearchFailure(GPU_MESSAGES.digest);
  }
  return { pkh: digestText(digest), keyDocument };
}

export async function runGpuSearch(
  options: StartMessage,
  env: GpuSearchEnvironment,
  gpu: MnemonicGpu,
): Promise<void> {
  const { module, post } = env;
  const lanes = options.lanes ?? DEFAULT_MNEMONIC_LANES;
  const masks = check(
    module.vanity_set_prefix(options.prefix, options.insensitive),
  );
  gpu.initialize(lanes, masks, prefixLengthOf(masks));
  startAtRandomEntropy(env.random, (e) => module.vanity_mnemonic_gpu_start(e));
  const adapter = "WebGPU · " + gpu.adapterName;
  post({ type: "backend", adapter, reason: GPU_MESSAGES.reason });
  const started = env.now();
  let attempts = 0;
  while (!env.stopped()) {
    const limited = options.maxAttempts > 0;
    if (limited && attempts >= options.maxAttempts) {
      post({ type: "limit", attempts });
      return;
    }
    const count = limited
      ? Math.min(lanes, options.maxAttempts - attempts)
      : lanes;
    const inputs = check(prepareKeyBlocks(module, count));
    if (inputs.length === 0) throw new SearchFailure(GPU_MESSAGES.exhausted);
    const records = await gpu.dispatch(inputs);
    if (records.some((r) => r.status === 3))
      throw new SearchFailure(GPU_MESSAGES.derivation);
    attempts += records.reduce((sum, r) => sum + r.tested, 0);
    const hit = records.find((r) => r.status === 1);
    if (hit) {
      const found = verifyMatch(module, hit);
      post(
        {
          type: "match",
          pkh: found.pkh,
          bytes: found.keyDocument,
          attempts,
          adapter,
        },
        [found.keyDocument.buffer],
      );
      return;
    }
    const seconds = (env.now() - started) / 1000;
    post({
      type: "progress",
      adapter,
      attempts,
      seconds,
      rate: seconds > 0 ? attempts / seconds : 0,
    });
  }
}
