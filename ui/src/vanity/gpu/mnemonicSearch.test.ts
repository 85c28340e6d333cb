// The worker body's GPU path under Node, against the real search module: Node has no WebGPU, so
// a stand-in pipeline answers each lane from the CPU module's own reference (as a correct GPU
// would), optionally altering digests. The real pipelines are checked on a WebGPU adapter by
// e2e/vanity-gpu.test.mjs.
import { randomFillSync } from "node:crypto";
import { describe, expect, test } from "vitest";
import type { VanityModule } from "../../wasm/vanity";
import type { FromWorker, StartMessage } from "../protocol";
import { runSearch } from "../search";
import { loadNodeCore, loadNodeVanity } from "../testing/node-module";
import { WebGpuUnavailableError } from "./device";
import type { GpuRecord } from "./layout";
import { GPU_MESSAGES, type MnemonicGpu } from "./mnemonicSearch";
import { KEY_BLOCK_WORDS } from "./mnemonicPipeline";
import { SHADER_MESSAGES } from "./shaders";

const ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

function matches(
  pkh: string,
  masks: ArrayLike<number>,
  length: number,
): boolean {
  for (let i = 0; i < length; i++) {
    const digit = ALPHABET.indexOf(pkh[i] ?? "");
    if (
      digit < 0 ||
      (((masks[2 * i + (digit >> 5)] ?? 0) >>> (digit & 31)) & 1) === 0
    )
      return false;
  }
  return pkh.length >= length;
}

type Alter = (record: GpuRecord, call: number) => void;

/** A pipeline that answers every lane with the CPU's digest, then lets `alter` change it. */
function standIn(module: VanityModule, alter: Alter = () => {}): MnemonicGpu {
  let masks: ArrayLike<number> = [];
  let length = 0;
  let calls = 0;
  return {
    adapterName: "stand-in",
    initialize: (_lanes, m, l) => {
      masks = Array.from(m);
      length = l;
    },
    dispatch: (inputs) => {
      const count = inputs.length / KEY_BLOCK_WORDS;
      inputs.fill(0);
      calls++;
      const records: GpuRecord[] = [];
      for (let lane = 0; lane < count; lane++) {
        const reference = module.vanity_mnemonic_gpu_reference(lane);
        if (!reference.ok) throw new Error(reference.error);
        const record: GpuRecord = {
          lane,
          status: matches(reference.value.pkh, masks, length) ? 1 : 0,
          offset: 0,
          tested: 1,
          digest: Uint32Array.from(reference.value.digest),
        };
        alter(record, calls);
        records.push(record);
      }
      return Promise.resolve(records);
    },
    secretBuffersWiped: () => Promise.resolve(true),
    destroy: () => {},
  };
}

async function run(
  openGpu: (module: VanityModule) => Promise<MnemonicGpu>,
  overrides: Partial<StartMessage> = {},
) {
  const module = await loadNodeVanity();
  const documents: Uint8Array[] = [];
  const spied = Object.create(module) as VanityModule;
  spied.vanity_mnemonic_gpu_verify = (lane) => {
    const verified = module.vanity_mnemonic_gpu_verify(lane);
    if (verified.ok) documents.push(verified.value.keyDocument);
    return verified;
  };
  const events: FromWorker[] = [];
  await runSearch(
    {
      type: "start",
      prefix: "2",
      insensitive: false,
      keyMode: "mnemonic",
      backend: "auto",
      lanes: 8,
      maxAttempts: 0,
      ...overrides,
    },
    {
      module: spied,
      post: (m) => events.push(m),
      stopped: () => false,
      yieldToEvents: () => Promise.resolve(),
      now: () => performance.now(),
      random: (bytes) => randomFillSync(bytes),
      openGpu: () => openGpu(module),
      openPointGpu: () => Promise.reject(new Error("not a phrase search")),
    },
  );
  return { events, documents };
}

// The self-test makes 4 dispatches (three batches and the full-address match); the search's
// own dispatches come after them.
const SELF_TEST_DISPATCHES = 4;

describe("the GPU phrase search", () => {
  test("a match is recomputed on the CPU and is the wallet's own address", async () => {
    const { events } = await run((m) => Promise.resolve(standIn(m)));
    expect(events.slice(0, 3)).toEqual([
      { type: "status", message: "Preparing GPU mnemonic derivation…" },
      {
        type: "status",
        message:
          "Comparing the GPU mnemonic derivation with the CPU implementation…",
      },
      {
        type: "backend",
        adapter: "WebGPU · stand-in",
        reason: GPU_MESSAGES.reason,
      },
    ]);
    const last = events[events.length - 1];
    if (last?.type !== "match") throw new Error(JSON.stringify(last));
    const doc = JSON.parse(new TextDecoder().decode(last.bytes)) as {
      mnemonic: string;
    };
    const wallet = (await loadNodeCore()).walletFromKey(doc.mnemonic);
    if (!wallet.ok) throw new Error(wallet.error);
    expect((JSON.parse(wallet.value) as { publicKey: string }).publicKey).toBe(
      last.pkh,
    );
    expect(last.pkh.startsWith("2")).toBe(true);
  });

  test("a GPU digest that differs from the CPU's is refused and its key document wiped", async () => {
    const { events, documents } = await run((m) =>
      Promise.resolve(
        standIn(m, (record, call) => {
          if (call > SELF_TEST_DISPATCHES && record.status === 1)
            record.digest.set([(record.digest[3] ?? 0) ^ 0x10], 3);
        }),
      ),
    );
    expect(events[events.length - 1]).toEqual({
      type: "error",
      message: GPU_MESSAGES.digest,
    });
    expect(events.some((e) => e.type === "match")).toBe(false);
    expect(documents.length).toBeGreaterThan(1);
    for (const doc of documents) expect(doc.every((b) => b === 0)).toBe(true);
  });

  test("a failed self-test ends the search without falling back to the CPU", async () => {
    const { events } = await run((m) =>
      Promise.resolve(
        standIn(m, (record) =>
          record.digest.set([(record.digest[0] ?? 0) ^ 1], 0),
        ),
      ),
    );
    expect(events.map((e) => e.type)).toEqual(["status", "status", "error"]);
    expect(events[2]).toEqual({
      type: "error",
      message:
        "Mnemonic WebGPU self-test: address parity for entropy 0, lane 0",
    });
  });

  test("a derivation failure on the GPU ends the search", async () => {
    const { events } = await run((m) =>
      Promise.resolve(
        standIn(m, (record, call) => {
          if (call > SELF_TEST_DISPATCHES) record.status = 3;
        }),
      ),
    );
    expect(events[events.length - 1]).toEqual({
      type: "error",
      message: GPU_MESSAGES.derivation,
    });
  });

  test("shaders this GPU cannot compile send the search to the CPU with the reason", async () => {
    const { events } = await run(
      () => Promise.reject(new WebGpuUnavailableError(SHADER_MESSAGES.compile)),
      // A prefix one candidate cannot reach, so the single attempt ends at the limit.
      { maxAttempts: 1, prefix: "2zzzz" },
    );
    expect(events).toContainEqual({
      type: "backend",
      adapter: "CPU · WASM",
      reason: SHADER_MESSAGES.compile,
    });
    expect(events[events.length - 1]).toEqual({ type: "limit", attempts: 1 });
  });
});
