// The "raw" and "extended" kinds through the worker body on the CPU, against the real search
// module and the real secret core: every match's key imports to the address it was found for.
import { randomFillSync } from "node:crypto";
import { describe, expect, test } from "vitest";
import { err } from "../core/result";
import type { VanityModule } from "../wasm/vanity";
import { DEVICE_MESSAGES, WebGpuUnavailableError } from "./gpu/device";
import { POINT_SEARCH_MESSAGES } from "./pointSearch";
import type { FromWorker, KeyMode, StartMessage } from "./protocol";
import type { SearchEnvironment } from "./search";
import { loadNodeCore, loadNodeVanity } from "./testing/node-module";
import { runNodeSearch } from "./testing/nodeSearch";
import { startMessage } from "./testing/startMessage";

const start = (overrides: Partial<StartMessage>) =>
  startMessage({ keyMode: "raw", ...overrides });

interface KeyDocument {
  zprv?: string;
  derivation_path?: string;
  secret_key_hex_be: string;
  secret_key_base58: string;
  pkh: string;
  public_key_base58: string;
}

function matchOf(events: FromWorker[]) {
  const last = events[events.length - 1];
  if (last?.type !== "match") throw new Error(JSON.stringify(last));
  const doc = JSON.parse(new TextDecoder().decode(last.bytes)) as KeyDocument;
  return { last, doc };
}

function must<T>(
  result: { ok: true; value: T } | { ok: false; error: string },
) {
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

/** The wallet import's address and key for a private key, through an extended key of it. */
async function importedKey(
  doc: KeyDocument,
): Promise<{ publicKey: string; privateKey: string }> {
  let zprv = doc.zprv;
  if (!zprv) {
    // A bare key has no import of its own: give it a chain code and import that zprv.
    const vanity = await loadNodeVanity();
    must(vanity.vanity_set_prefix(doc.pkh, false));
    must(vanity.vanity_reset(1));
    const key = Uint8Array.from(Buffer.from(doc.secret_key_hex_be, "hex"));
    expect(must(vanity.vanity_set_seed(0, key))).toBe(true);
    const chainCode = randomFillSync(new Uint8Array(32));
    const document = must(vanity.vanity_verify_extended_match(0, 0, chainCode));
    zprv = (
      JSON.parse(new TextDecoder().decode(document.keyDocument)) as KeyDocument
    ).zprv;
  }
  const core = await loadNodeCore();
  return JSON.parse(must(core.walletFromKey(zprv ?? ""))) as {
    publicKey: string;
    privateKey: string;
  };
}

/** The environment with the module's calls replaced where `spy` says. */
function spying(spy: (module: VanityModule) => Partial<VanityModule>) {
  return (env: SearchEnvironment): SearchEnvironment => {
    const spied = Object.create(env.module) as VanityModule;
    Object.assign(spied, spy(env.module));
    return { ...env, module: spied };
  };
}

describe("the private-key kinds on the CPU", () => {
  test.each([
    ["raw", "2", false],
    ["extended", "2", false],
    ["raw", "e", true],
  ] as [KeyMode, string, boolean][])(
    "%s prefix %s (insensitive %s) gives a key whose import has the address",
    async (keyMode, prefix, insensitive) => {
      const events = await runNodeSearch(
        start({ keyMode, prefix, insensitive }),
      );
      expect(events.slice(0, 3)).toEqual([
        { type: "status", message: POINT_SEARCH_MESSAGES.checking },
        { type: "status", message: POINT_SEARCH_MESSAGES.seeding },
        {
          type: "backend",
          adapter: "CPU · WASM",
          reason: DEVICE_MESSAGES.noWebGpu,
        },
      ]);
      const { last, doc } = matchOf(events);
      expect(Object.keys(doc)).toEqual(
        keyMode === "extended"
          ? [
              "zprv",
              "derivation_path",
              "secret_key_hex_be",
              "secret_key_base58",
              "pkh",
              "public_key_base58",
            ]
          : [
              "secret_key_hex_be",
              "secret_key_base58",
              "pkh",
              "public_key_base58",
            ],
      );
      expect(doc.pkh).toBe(last.pkh);
      const wallet = await importedKey(doc);
      expect(wallet.publicKey).toBe(last.pkh);
      expect(wallet.privateKey).toBe(doc.secret_key_base58);
      expect(
        insensitive
          ? "3Ee".includes(last.pkh[0] ?? "")
          : last.pkh.startsWith(prefix),
      ).toBe(true);
    },
  );

  test("batches hold at most 128 candidates and the limit is never overshot", async () => {
    const events = await runNodeSearch(
      start({ prefix: "nockchain", backend: "cpu", maxAttempts: 300 }),
    );
    expect(events[0]).toEqual({
      type: "status",
      message: POINT_SEARCH_MESSAGES.seeding,
    });
    expect(events[1]).toEqual({
      type: "backend",
      adapter: "CPU · WASM",
      reason: POINT_SEARCH_MESSAGES.cpuChosen,
    });
    const progress = events.flatMap((e) =>
      e.type === "progress" ? [e.attempts] : [],
    );
    expect(progress).toEqual([128, 256, 300]);
    expect(events[events.length - 1]).toEqual({ type: "limit", attempts: 300 });
  });

  test("stop ends the walk with stopped and no error", async () => {
    const events = await runNodeSearch(start({ prefix: "nockchain" }), 2);
    expect(events[events.length - 1]).toEqual({ type: "stopped" });
    expect(events.some((e) => e.type === "error")).toBe(false);
  });

  test.each([[0], [257], [1.5]])("%d lanes are refused", async (lanes) => {
    const events = await runNodeSearch(start({ lanes }));
    expect(events).toEqual([
      { type: "error", message: POINT_SEARCH_MESSAGES.lanes },
    ]);
  });

  test("a shader that does not compile sends the search to the CPU with its reason", async () => {
    const events = await runNodeSearch(
      start({ maxAttempts: 1, prefix: "nockchain" }),
      Infinity,
      (env) => ({
        ...env,
        openPointGpu: () =>
          Promise.reject(new WebGpuUnavailableError("line 3: bad")),
      }),
    );
    expect(events[2]).toEqual({
      type: "backend",
      adapter: "CPU · WASM",
      reason: "line 3: bad",
    });
  });

  test("seeds and chain codes are wiped, a refused match fails and wipes its document", async () => {
    const seeds: Uint8Array[] = [];
    const chainCodes: Uint8Array[] = [];
    const documents: Uint8Array[] = [];
    const events = await runNodeSearch(
      start({ keyMode: "extended", lanes: 3 }),
      Infinity,
      spying((module) => ({
        vanity_set_seed: (lane, seed) => {
          seeds.push(seed);
          expect(seed.some((b) => b !== 0)).toBe(true);
          return module.vanity_set_seed(lane, seed);
        },
        vanity_verify_extended_match: (lane, offset, chainCode) => {
          chainCodes.push(chainCode);
          const verified = module.vanity_verify_extended_match(
            lane,
            offset,
            chainCode,
          );
          if (verified.ok) documents.push(verified.value.keyDocument);
          return verified;
        },
        // The CPU's reference of the match names another address.
        vanity_reference_candidate: (lane, offset) =>
          module.vanity_reference_candidate(lane, offset + 1),
        vanity_verify_match: () => err("unused"),
      })),
    );
    expect(events[events.length - 1]).toEqual({
      type: "error",
      message: POINT_SEARCH_MESSAGES.verification,
    });
    expect(seeds.length).toBeGreaterThanOrEqual(3);
    expect(chainCodes).toHaveLength(1);
    expect(documents).toHaveLength(1);
    for (const bytes of [...seeds, ...chainCodes, ...documents])
      expect(bytes.every((b) => b === 0)).toBe(true);
  });

  test("a match the key import does not confirm is refused", async () => {
    const events = await runNodeSearch(
      start({ keyMode: "raw" }),
      Infinity,
      spying(() => ({ vanity_verify_match: () => err("no") })),
    );
    expect(events[events.length - 1]).toEqual({
      type: "error",
      message: POINT_SEARCH_MESSAGES.verification,
    });
    expect(events.some((e) => e.type === "match")).toBe(false);
  });
});
