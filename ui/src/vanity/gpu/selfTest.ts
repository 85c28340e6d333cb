// The pipelines' checks against the CPU before any real key is drawn: fixed candidates whose
// digests must equal the CPU's word for word, counters, the prefix test and a full-address match
// that the CPU then verifies.
import type { Result } from "../../core/result";
import type { VanityModule } from "../../wasm/vanity";
import { digestText, sameDigest, type GpuRecord } from "./layout";
import type { MnemonicGpuSearch } from "./mnemonicPipeline";

type MnemonicPipeline = Pick<
  MnemonicGpuSearch,
  "initialize" | "dispatch" | "secretBuffersWiped"
>;
import { POINT_WORDS, type GpuSearch } from "./pointPipeline";

class SelfTestFailure extends Error {}

function need<T>(result: Result<T>, what: string): T {
  if (!result.ok) throw new SelfTestFailure(what);
  return result.value;
}

function expect(condition: boolean, what: string): void {
  if (!condition) throw new SelfTestFailure(what);
}

/** The prefix length of compiled masks: the positions that allow some digit. */
export function prefixLengthOf(masks: ArrayLike<number>): number {
  let length = 0;
  while (
    length < 55 &&
    ((masks[2 * length] ?? 0) | (masks[2 * length + 1] ?? 0)) !== 0
  )
    length++;
  return length;
}

/** The key blocks of the next `count` candidates as the GPU's input words. */
export function prepareKeyBlocks(
  module: VanityModule,
  count: number,
): Result<Uint32Array<ArrayBuffer>> {
  const prepared = module.vanity_mnemonic_gpu_prepare(count);
  if (!prepared.ok) return prepared;
  const { blocks } = prepared.value;
  const words = new Uint32Array(blocks.length / 4);
  new Uint8Array(words.buffer).set(blocks);
  blocks.fill(0);
  return { ok: true, value: words };
}

async function runWithFailurePrefix(
  prefix: string,
  body: () => Promise<void>,
): Promise<void> {
  try {
    await body();
  } catch (error) {
    if (error instanceof SelfTestFailure)
      throw new Error(prefix + error.message);
    throw error;
  }
}

// Phrases of 0x00 bytes are longer than an HMAC block, of 0xff bytes shorter.
const MNEMONIC_TESTS = [
  { byte: 0x00, count: 3 },
  { byte: 0x5a, count: 2 },
  { byte: 0xff, count: 1 },
] as const;

function startAt(module: VanityModule, byte: number, lastByteStep = 0): void {
  const entropy = new Uint8Array(32).fill(byte);
  entropy[31] = (byte + lastByteStep) & 0xff;
  need(module.vanity_mnemonic_gpu_start(entropy), "seed setup");
}

function checkMnemonicBatch(
  module: VanityModule,
  records: GpuRecord[],
  byte: number,
): void {
  for (const record of records) {
    expect(
      record.tested === 1 && record.status < 2,
      "candidate counter or derivation",
    );
    const reference = need(
      module.vanity_mnemonic_gpu_reference(record.lane),
      "candidate counter or derivation",
    );
    expect(
      sameDigest(record.digest, reference.digest),
      `address parity for entropy ${byte}, lane ${record.lane}`,
    );
    expect(
      (record.status === 1) === reference.pkh.startsWith("1"),
      "prefix match",
    );
  }
}

async function fullAddressMatch(
  search: MnemonicPipeline,
  module: VanityModule,
  byte: number,
  skip: number,
): Promise<void> {
  startAt(module, byte, skip);
  need(prepareKeyBlocks(module, 1), "full address match").fill(0);
  const target = need(
    module.vanity_mnemonic_gpu_reference(0),
    "full address match",
  ).pkh;
  const masks = need(
    module.vanity_set_prefix(target, false),
    "full address match",
  );
  startAt(module, byte, skip);
  search.initialize(1, masks, prefixLengthOf(masks));
  const [record] = await search.dispatch(
    need(prepareKeyBlocks(module, 1), "full address match"),
  );
  expect(record?.status === 1, "full address match");
  const verified = need(
    module.vanity_mnemonic_gpu_verify(0),
    "full address match",
  );
  verified.keyDocument.fill(0);
  expect(
    record !== undefined &&
      verified.pkh === target &&
      sameDigest(record.digest, verified.digest),
    "full address match",
  );
}

/** Raises "Mnemonic WebGPU self-test: …" on the first difference from the CPU. */
export async function mnemonicSelfTest(
  search: MnemonicPipeline,
  module: VanityModule,
): Promise<void> {
  await runWithFailurePrefix("Mnemonic WebGPU self-test: ", async () => {
    for (const [index, test] of MNEMONIC_TESTS.entries()) {
      const masks = need(module.vanity_set_prefix("1", false), "seed setup");
      search.initialize(3, masks, 1);
      startAt(module, test.byte);
      const inputs = need(prepareKeyBlocks(module, test.count), "seed setup");
      const records = await search.dispatch(inputs);
      expect(
        inputs.every((w) => w === 0),
        "temporary key buffer not erased",
      );
      expect(
        await search.secretBuffersWiped(),
        "temporary key buffer not erased",
      );
      checkMnemonicBatch(module, records, test.byte);
      if (index === 1)
        await fullAddressMatch(search, module, test.byte, test.count);
    }
  });
  module.vanity_clear();
}

// Lane 0 starts at the smallest key (its first step doubles G), lane 1 at a full-width key.
const POINT_SEEDS = [
  Uint8Array.from({ length: 32 }, (_, i) => (i === 31 ? 1 : 0)),
  new Uint8Array(32).fill(0x3c),
];

/** Lane points for the given seeds, each at offset 0. */
export function startingPoints(
  module: VanityModule,
  seeds: Uint8Array[],
): Result<Uint32Array<ArrayBuffer>> {
  const points = new Uint32Array(seeds.length * POINT_WORDS);
  for (const [lane, seed] of seeds.entries()) {
    const start = module.vanity_point_candidate(seed, 0);
    if (!start.ok) return start;
    points.set(start.value.point, lane * POINT_WORDS);
  }
  return { ok: true, value: points };
}

/** The insensitive spelling of an address, as a user might type it. */
export function insensitiveForm(address: string): string {
  const swaps: Record<string, string> = {
    s: "5",
    a: "4",
    e: "3",
    i: "1",
    l: "1",
    o: "0",
    t: "7",
    b: "8",
    z: "2",
  };
  return [...address.toLowerCase()].map((c) => swaps[c] ?? c).join("");
}

/** What the point self-test needs of the pipeline. */
type PointPipeline = Pick<GpuSearch, "initialize" | "dispatch">;

async function pointPrefixMatch(
  search: PointPipeline,
  module: VanityModule,
  prefix: string,
  insensitive: boolean,
  what: string,
): Promise<void> {
  const masks = need(module.vanity_set_prefix(prefix, insensitive), what);
  search.initialize(
    need(startingPoints(module, [POINT_SEEDS[0]!]), what),
    masks,
    prefixLengthOf(masks),
  );
  const [record] = await search.dispatch(4);
  expect(
    record?.status === 1 && record.offset === 1 && record.tested === 2,
    what,
  );
}

/** Raises "WebGPU self-test: …" on the first difference from the CPU. */
export async function pointSelfTest(
  search: PointPipeline,
  module: VanityModule,
): Promise<void> {
  await runWithFailurePrefix("WebGPU self-test: ", async () => {
    const masks = need(module.vanity_set_prefix("1", false), "seed setup");
    search.initialize(
      need(startingPoints(module, POINT_SEEDS), "seed setup"),
      masks,
      1,
    );
    for (let batch = 0; batch < 2; batch++) {
      const records = await search.dispatch(2);
      for (const record of records) {
        expect(
          record.status === 0 &&
            record.tested === 2 &&
            record.offset === 2 * batch + 1,
          "candidate counters",
        );
        const reference = need(
          module.vanity_point_candidate(
            POINT_SEEDS[record.lane]!,
            record.offset,
          ),
          "seed setup",
        );
        expect(
          sameDigest(record.digest, reference.digest),
          `PKH parity in lane ${record.lane}, batch ${batch}`,
        );
      }
    }
    const target = need(
      module.vanity_point_candidate(POINT_SEEDS[0]!, 1),
      "exact prefix match",
    );
    const address = digestText(target.digest);
    await pointPrefixMatch(
      search,
      module,
      address,
      false,
      "exact prefix match",
    );
    await pointPrefixMatch(
      search,
      module,
      insensitiveForm(address),
      true,
      "insensitive prefix match",
    );
  });
  module.vanity_clear();
}
