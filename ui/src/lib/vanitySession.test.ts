// The search store: validation, the found phrase handed out once, and old generations ignored.
// The engine is replaced by a scripted miner; the engine itself is tested in src/vanity/.
import { describe, expect, test } from "vitest";
import { ok, type Result } from "../core/result";
import type { MineOptions, MineResult } from "../vanity/mine";
import {
  VANITY_MESSAGES,
  VanitySession,
  validateVanityOptions,
} from "./vanitySession";

const PHRASE = Array(24).fill("abandon").join(" ");

function document(fields: Record<string, unknown>): Uint8Array {
  return new TextEncoder().encode(
    JSON.stringify({
      mnemonic: PHRASE,
      derivation_path: "m",
      passphrase: "",
      pkh: "2abc",
      ...fields,
    }),
  );
}

function scripted() {
  const calls: {
    options: MineOptions;
    settle: (r: Result<MineResult | null>) => void;
  }[] = [];
  const miner = (options: MineOptions) =>
    new Promise<Result<MineResult | null>>((settle) =>
      calls.push({ options, settle }),
    );
  return { calls, session: new VanitySession(miner) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("vanitySession", () => {
  test.each([
    [{ prefix: "  " }, VANITY_MESSAGES.prefix],
    [{ prefix: "2".repeat(56) }, VANITY_MESSAGES.prefix],
    [{ prefix: "n0ck" }, VANITY_MESSAGES.characters],
    [{ prefix: "n-ck", insensitive: true }, VANITY_MESSAGES.characters],
    [{ prefix: "nock", keyMode: "raw" as never }, VANITY_MESSAGES.keyMode],
    [{ prefix: "nock", backend: "gpu" as never }, VANITY_MESSAGES.backend],
    [{ prefix: "nock", lanes: 4097 }, VANITY_MESSAGES.lanes],
    [{ prefix: "nock", maxAttempts: 1.5 }, VANITY_MESSAGES.maxAttempts],
  ])("%j is refused before anything starts", (input, message) => {
    expect(validateVanityOptions(input)).toEqual({ ok: false, error: message });
  });

  test("a found phrase is handed out once and its document wiped", async () => {
    const { calls, session } = scripted();
    expect(
      session.start("Main", { prefix: " N0ck ", insensitive: true }).ok,
    ).toBe(true);
    expect(session.progress.status).toBe("mining");
    expect(calls[0]?.options).toMatchObject({
      prefix: "N0ck",
      insensitive: true,
      steps: 1,
    });
    const keyJson = document({});
    calls[0]?.settle(
      ok({ pkh: "2abc", keyJson, attempts: 12, backend: "CPU · WASM" }),
    );
    await flush();
    expect(session.progress).toMatchObject({
      status: "found",
      address: "2abc",
      attempts: 12,
    });
    expect(keyJson.every((b) => b === 0)).toBe(true);
    expect(session.take()).toEqual({
      ok: true,
      value: { kind: "mnemonic", phrase: PHRASE, address: "2abc" },
    });
    expect(session.take()).toEqual({
      ok: false,
      error: VANITY_MESSAGES.takeFirst,
    });
    expect(session.progress.status).toBe("idle");
  });

  test.each([
    [
      ok({
        pkh: "2abc",
        keyJson: document({ pkh: "2xyz" }),
        attempts: 1,
        backend: "",
      }),
      "error",
      VANITY_MESSAGES.invalid,
    ],
    [
      ok({
        pkh: "2abc",
        keyJson: document({ passphrase: "x" }),
        attempts: 1,
        backend: "",
      }),
      "error",
      VANITY_MESSAGES.invalid,
    ],
    [ok(null), "exhausted", VANITY_MESSAGES.exhausted],
    [{ ok: false as const, error: "" }, "error", VANITY_MESSAGES.failed],
  ])("%j ends as %s", async (result, status, message) => {
    const { calls, session } = scripted();
    session.start("Main", { prefix: "2" });
    calls[0]?.settle(result);
    await flush();
    expect(session.progress).toMatchObject({ status, message });
    expect(session.take().ok).toBe(false);
  });

  test("a match of a search that was replaced changes nothing", async () => {
    const { calls, session } = scripted();
    session.start("Main", { prefix: "2" });
    session.start("Main", { prefix: "3" });
    expect(calls[0]?.options.signal?.aborted).toBe(true);
    const stale = document({});
    calls[0]?.settle(
      ok({ pkh: "2abc", keyJson: stale, attempts: 1, backend: "" }),
    );
    await flush();
    expect(session.progress.status).toBe("mining");
    expect(stale.every((b) => b === 0)).toBe(true);
    session.stop();
    expect(session.progress).toMatchObject({
      status: "stopped",
      message: VANITY_MESSAGES.stopped,
    });
    expect(session.options).toBeNull();
  });
});
