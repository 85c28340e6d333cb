// Runs the GPU pipelines against the CPU search module on this browser's WebGPU adapter and
// posts a report to /result: the self-tests, digest parity for a few hundred candidates of each
// pipeline, the wiping of the secret buffers, whole searches through the worker's own body
// (one honest, one whose GPU digest is altered and must be refused) and the phrase rate.
import { loadWasmModule } from "../../../wasm/loader";
import type { VanityModule } from "../../../wasm/vanity";
import { requestGpuDevice } from "../../gpu/device";
import { sameDigest, type GpuRecord } from "../../gpu/layout";
import { GPU_MESSAGES, type MnemonicGpu } from "../../gpu/mnemonicSearch";
import { MnemonicGpuSearch } from "../../gpu/mnemonicPipeline";
import { GpuSearch } from "../../gpu/pointPipeline";
import {
  mnemonicSelfTest,
  pointSelfTest,
  prefixLengthOf,
  prepareKeyBlocks,
  startingPoints,
} from "../../gpu/selfTest";
import { bundledAssets } from "../../gpu/shaders";
import type { FromWorker, StartMessage } from "../../protocol";
import { runSearch } from "../../search";

interface Step {
  name: string;
  ok: boolean;
  detail: string;
}

const steps: Step[] = [];
const report: Record<string, unknown> = { steps };

function log(text: string): void {
  const pre = document.getElementById("log");
  if (pre) pre.textContent += text + "\n";
}

async function step(name: string, body: () => Promise<string>): Promise<void> {
  const started = performance.now();
  try {
    const detail = await body();
    steps.push({ name, ok: true, detail });
  } catch (error) {
    const detail = error instanceof Error ? error.message : String(error);
    const extra = (error as { compilerMessages?: string }).compilerMessages;
    steps.push({
      name,
      ok: false,
      detail: extra ? `${detail}\n${extra}` : detail,
    });
  }
  const last = steps[steps.length - 1]!;
  log(
    `${last.ok ? "ok" : "FAIL"} ${name} (${((performance.now() - started) / 1000).toFixed(1)} s): ${last.detail}`,
  );
}

function need<T>(
  result: { ok: true; value: T } | { ok: false; error: string },
): T {
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

function randomEntropy(): Uint8Array {
  return crypto.getRandomValues(new Uint8Array(32));
}

const PHRASE_PREFIX = "3";
const UNMATCHABLE_PREFIX = "1z";
const PHRASE_BATCHES = [128, 128, 37];

// Candidates from a random entropy, in batches on a pipeline sized for 4096 lanes: every GPU
// digest must equal the CPU's, and the found flags the CPU's prefix test.
async function phraseParity(
  search: MnemonicGpuSearch,
  module: VanityModule,
): Promise<string> {
  const masks = need(module.vanity_set_prefix(PHRASE_PREFIX, false));
  search.initialize(4096, masks, prefixLengthOf(masks));
  const entropy = randomEntropy();
  need(module.vanity_mnemonic_gpu_start(entropy));
  entropy.fill(0);
  let checked = 0;
  let seconds = 0;
  for (const count of PHRASE_BATCHES) {
    const inputs = need(prepareKeyBlocks(module, count));
    const started = performance.now();
    const records = await search.dispatch(inputs);
    seconds += (performance.now() - started) / 1000;
    if (records.length !== count)
      throw new Error(`${records.length} records for ${count} candidates`);
    if (!inputs.every((w) => w === 0))
      throw new Error("key block array not wiped");
    if (!(await search.secretBuffersWiped()))
      throw new Error("GPU key-block or state buffer not wiped");
    for (const record of records) {
      const reference = need(module.vanity_mnemonic_gpu_reference(record.lane));
      if (!sameDigest(record.digest, reference.digest) || record.tested !== 1)
        throw new Error(`digest differs from the CPU in lane ${record.lane}`);
      if ((record.status === 1) !== reference.pkh.startsWith(PHRASE_PREFIX))
        throw new Error(
          `prefix flag differs from the CPU in lane ${record.lane}`,
        );
      checked++;
    }
  }
  module.vanity_clear();
  report.phraseCandidates = checked;
  report.phraseSeconds = seconds;
  report.phraseRate = checked / seconds;
  return `${checked} candidates, ${(checked / seconds).toFixed(1)} candidates/s`;
}

// The CPU module's phrase rate in the same page, the reference the GPU's rate is read against.
async function cpuRate(module: VanityModule): Promise<string> {
  need(module.vanity_set_prefix(PHRASE_PREFIX, false));
  const entropy = randomEntropy();
  need(module.vanity_mnemonic_start(entropy));
  entropy.fill(0);
  const lanes = need(module.vanity_lanes()).lanes;
  const started = performance.now();
  let tested = 0;
  while (performance.now() - started < 5000) {
    tested += need(module.vanity_mnemonic_batch(lanes)).tested;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  const rate = tested / ((performance.now() - started) / 1000);
  module.vanity_clear();
  report.cpuRate = rate;
  return `${tested} candidates, ${rate.toFixed(1)} candidates/s on one thread`;
}

const POINT_LANES = 64;
const POINT_DISPATCHES = 4;

function randomPointSeed(): Uint8Array {
  const seed = randomEntropy();
  seed[0] = (seed[0] ?? 0) & 0x3f; // well below the group order
  return seed;
}

async function pointParity(
  search: GpuSearch,
  module: VanityModule,
): Promise<string> {
  const seeds = Array.from({ length: POINT_LANES }, randomPointSeed);
  // A prefix that cannot match: a lane that matched would stop walking, and the records below
  // expect every lane to test each step it is given.
  const masks = need(module.vanity_set_prefix(UNMATCHABLE_PREFIX, false));
  search.initialize(
    need(startingPoints(module, seeds)),
    masks,
    prefixLengthOf(masks),
  );
  let checked = 0;
  for (let batch = 0; batch < POINT_DISPATCHES; batch++) {
    const records: GpuRecord[] = await search.dispatch(1);
    for (const record of records) {
      const reference = need(
        module.vanity_point_candidate(seeds[record.lane]!, record.offset),
      );
      if (
        record.offset !== batch ||
        record.tested !== 1 ||
        !sameDigest(record.digest, reference.digest)
      )
        throw new Error(
          `digest differs from the CPU in lane ${record.lane}, offset ${record.offset}`,
        );
      checked++;
    }
  }
  // Several steps per dispatch: the record holds the last tested offset.
  const [last] = await search.dispatch(3);
  const reference = need(
    module.vanity_point_candidate(seeds[0]!, POINT_DISPATCHES + 2),
  );
  if (
    last?.offset !== POINT_DISPATCHES + 2 ||
    last.tested !== 3 ||
    !sameDigest(last.digest, reference.digest)
  )
    throw new Error("multi-step dispatch differs from the CPU");
  // A lane one step before the end of its offset range tests that step, then reports the
  // range exhausted (found 2) without testing further. The prefix can never match (only the
  // value 0 starts with "1", and it has one digit), so a match cannot end the walk first.
  const ending = need(startingPoints(module, [seeds[0]!]));
  ending[24] = 0xfffffffe;
  const unmatchable = need(module.vanity_set_prefix(UNMATCHABLE_PREFIX, false));
  search.initialize(ending, unmatchable, prefixLengthOf(unmatchable));
  const [edge] = await search.dispatch(3);
  const [after] = await search.dispatch(1);
  if (
    edge?.status !== 2 ||
    edge.tested !== 1 ||
    after?.status !== 2 ||
    after.tested !== 0
  )
    throw new Error(
      `the end of the offset range is not reported: ${JSON.stringify([edge, after])}`,
    );
  module.vanity_clear();
  return `${checked + 3 * POINT_LANES} candidates; offset range end reported`;
}

/** The phrase pipeline with the digest of every matching record altered. */
function tampering(search: MnemonicGpuSearch, lanes: number): MnemonicGpu {
  let active = false;
  return {
    adapterName: search.adapterName,
    initialize: (n, masks, length) => {
      active = n === lanes;
      search.initialize(n, masks, length);
    },
    dispatch: async (inputs) => {
      const records = await search.dispatch(inputs);
      if (active)
        for (const r of records)
          if (r.status === 1) r.digest[0] = (r.digest[0] ?? 0) ^ 1;
      return records;
    },
    secretBuffersWiped: () => search.secretBuffersWiped(),
    destroy: () => {},
  };
}

/** The first character of the address of the candidate at `entropy`, as a sure prefix. */
function firstCharacter(module: VanityModule, entropy: Uint8Array): string {
  need(module.vanity_mnemonic_gpu_start(entropy));
  need(prepareKeyBlocks(module, 1)).fill(0);
  const pkh = need(module.vanity_mnemonic_gpu_reference(0)).pkh;
  module.vanity_clear();
  return pkh.slice(0, 1);
}

async function wholeSearch(
  module: VanityModule,
  gpu: MnemonicGpu,
  lanes: number,
  keyDocuments: Uint8Array[],
): Promise<FromWorker[]> {
  const entropy = randomEntropy();
  const prefix = firstCharacter(module, entropy);
  const options: StartMessage = {
    type: "start",
    prefix,
    insensitive: false,
    keyMode: "mnemonic",
    backend: "auto",
    lanes,
    maxAttempts: 0,
  };
  const events: FromWorker[] = [];
  const spied: VanityModule = Object.create(module) as VanityModule;
  spied.vanity_mnemonic_gpu_verify = (lane) => {
    const verified = module.vanity_mnemonic_gpu_verify(lane);
    if (verified.ok) keyDocuments.push(verified.value.keyDocument);
    return verified;
  };
  await runSearch(options, {
    module: spied,
    post: (m) => events.push(m),
    stopped: () => false,
    yieldToEvents: () => Promise.resolve(),
    now: () => performance.now(),
    random: (bytes) => bytes.set(entropy),
    openGpu: () => Promise.resolve(gpu),
    openPointGpu: () => Promise.reject(new Error("not a point search")),
  });
  return events;
}

async function honestSearch(
  search: MnemonicGpuSearch,
  module: VanityModule,
): Promise<string> {
  const honest = { ...tampering(search, -1) };
  const documents: Uint8Array[] = [];
  const events = await wholeSearch(module, honest, 32, documents);
  const last = events[events.length - 1];
  if (last?.type !== "match")
    throw new Error("no match: " + JSON.stringify(last));
  const doc = JSON.parse(new TextDecoder().decode(last.bytes)) as {
    pkh: string;
    mnemonic: string;
  };
  if (doc.pkh !== last.pkh || !last.adapter.startsWith("WebGPU · "))
    throw new Error("match differs from its key document");
  return `${last.pkh} after ${last.attempts} candidates on ${last.adapter}`;
}

async function tamperedSearch(
  search: MnemonicGpuSearch,
  module: VanityModule,
): Promise<string> {
  const documents: Uint8Array[] = [];
  const events = await wholeSearch(
    module,
    tampering(search, 32),
    32,
    documents,
  );
  const last = events[events.length - 1];
  if (last?.type !== "error" || last.message !== GPU_MESSAGES.digest)
    throw new Error("altered digest accepted: " + JSON.stringify(last));
  if (events.some((e) => e.type === "match"))
    throw new Error("a match was sent");
  // The self-test's own verified document comes first; the refused one is the last.
  if (
    documents.length === 0 ||
    !documents.every((d) => d.every((b) => b === 0))
  )
    throw new Error("the refused key document was not wiped");
  return "refused with the digest message, key document wiped";
}

const ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

/** The single character an address most often starts with. */
function likeliestFirstCharacter(module: VanityModule): string {
  let best = "2";
  let fewest = Infinity;
  for (const c of ALPHABET) {
    const expected = need(module.vanity_expected_attempts(c, false));
    if (expected !== null && expected < fewest) [best, fewest] = [c, expected];
  }
  return best;
}

/** A whole "extended" search through the worker's body on the point pipeline. */
async function pointSearch(
  search: GpuSearch,
  module: VanityModule,
): Promise<string> {
  const prefix = likeliestFirstCharacter(module);
  const events: FromWorker[] = [];
  const seeds: Uint8Array[] = [];
  await runSearch(
    {
      type: "start",
      prefix,
      insensitive: false,
      keyMode: "extended",
      backend: "auto",
      lanes: 32,
      steps: 2,
      maxAttempts: 0,
    },
    {
      module,
      post: (m) => events.push(m),
      stopped: () => false,
      yieldToEvents: () => Promise.resolve(),
      now: () => performance.now(),
      random: (bytes) => {
        crypto.getRandomValues(bytes);
        seeds.push(bytes);
      },
      openGpu: () => Promise.reject(new Error("not a phrase search")),
      // The page keeps the pipeline for its later steps.
      openPointGpu: () =>
        Promise.resolve({ ...pointApi(search), destroy() {} }),
    },
  );
  const last = events[events.length - 1];
  if (last?.type !== "match")
    throw new Error("no match: " + JSON.stringify(events.slice(-3)));
  const doc = JSON.parse(new TextDecoder().decode(last.bytes)) as {
    pkh: string;
    zprv: string;
  };
  if (
    doc.pkh !== last.pkh ||
    !last.pkh.startsWith(prefix) ||
    !doc.zprv ||
    !last.adapter.startsWith("WebGPU · ")
  )
    throw new Error("match differs from its key document: " + last.pkh);
  if (!events.some((e) => e.type === "backend" && e.reason === ""))
    throw new Error("no GPU backend event");
  if (!seeds.every((b) => b.every((x) => x === 0)))
    throw new Error("a starting key or chain code was not wiped");
  return `${last.pkh} after ${last.attempts} candidates on ${last.adapter}`;
}

/** The pipeline's methods bound to it, so that a copy may replace one of them. */
function pointApi(search: GpuSearch) {
  return {
    adapterName: search.adapterName,
    initialize: search.initialize.bind(search),
    setActiveLanes: search.setActiveLanes.bind(search),
    dispatch: search.dispatch.bind(search),
  };
}

async function main(): Promise<void> {
  const module = await loadWasmModule<VanityModule>("quillory_vanity_wasm");
  const device = await requestGpuDevice();
  report.adapter = device.adapterName;
  log("adapter: " + device.adapterName);
  let phrase: MnemonicGpuSearch | null = null;
  await step("phrase pipeline compiles", async () => {
    phrase = await MnemonicGpuSearch.create(device, bundledAssets());
    return "compiled";
  });
  if (phrase) {
    const search: MnemonicGpuSearch = phrase;
    await step("phrase self-test", async () => {
      await mnemonicSelfTest(search, module);
      return "passed";
    });
    await step("phrase digest parity", () => phraseParity(search, module));
    await step("CPU module reference rate", () => cpuRate(module));
    await step("phrase search finds a verified match", () =>
      honestSearch(search, module),
    );
    await step("altered phrase digest is refused", () =>
      tamperedSearch(search, module),
    );
  }
  const pointDevice = await requestGpuDevice();
  let point: GpuSearch | null = null;
  await step("point pipeline compiles", async () => {
    point = await GpuSearch.create(pointDevice, bundledAssets());
    return "compiled";
  });
  if (point) {
    const search: GpuSearch = point;
    await step("point self-test", async () => {
      await pointSelfTest(search, module);
      return "passed";
    });
    await step("point digest parity", () => pointParity(search, module));
    await step("point search finds a verified match", () =>
      pointSearch(search, module),
    );
  }
}

void main()
  .catch((error: unknown) => {
    steps.push({ name: "set-up", ok: false, detail: String(error) });
  })
  .finally(() => {
    void fetch("/result", { method: "POST", body: JSON.stringify(report) });
  });
