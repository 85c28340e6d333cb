// mineAddress settles once and always ends its worker. Node has no browser Worker, so a small
// stand-in plays the worker's side of the protocol; the worker body itself runs for real in
// search.test.ts.
import { describe, expect, test } from "vitest";
import { mineAddress, SEARCH_CANCELLED } from "./mine";
import { ScriptedWorker } from "./testing/scriptedWorker";

function mine(
  replies: unknown[],
  extra: Partial<Parameters<typeof mineAddress>[0]> = {},
) {
  const worker = new ScriptedWorker(replies);
  const result = mineAddress({
    prefix: "2",
    insensitive: false,
    maxAttempts: 0,
    createWorker: () => worker as unknown as Worker,
    ...extra,
  });
  return { worker, result };
}

describe("mineAddress", () => {
  test("a match settles with the key document and ends the worker", async () => {
    const bytes = new TextEncoder().encode("{}");
    const progress: string[] = [];
    const { worker, result } = mine(
      [
        { type: "backend", adapter: "CPU · WASM", reason: "CPU selected" },
        {
          type: "match",
          pkh: "2abc",
          bytes,
          attempts: 7,
          adapter: "CPU · WASM",
        },
        { type: "error", message: "late" },
      ],
      { onProgress: (e) => progress.push(e.type) },
    );
    expect(await result).toEqual({
      ok: true,
      value: {
        pkh: "2abc",
        keyJson: bytes,
        attempts: 7,
        backend: "CPU · WASM",
      },
    });
    expect(progress).toEqual(["backend"]);
    expect(worker.terminated).toBe(1);
    expect(worker.sent).toEqual([
      {
        type: "start",
        prefix: "2",
        insensitive: false,
        keyMode: "mnemonic",
        backend: "auto",
        maxAttempts: 0,
      },
    ]);
  });

  test.each([
    [[{ type: "limit", attempts: 1 }], { ok: true, value: null }],
    [[{ type: "error", message: "boom" }], { ok: false, error: "boom" }],
    [
      [{ type: "progress" }],
      { ok: false, error: "Cannot decode the address generator response." },
    ],
  ])("%j settles as %j", async (replies, want) => {
    const { worker, result } = mine(replies);
    expect(await result).toEqual(want);
    expect(worker.terminated).toBe(1);
  });

  test("cancelling fails at once and ends the worker without waiting", async () => {
    const controller = new AbortController();
    const { worker, result } = mine([], { signal: controller.signal });
    controller.abort();
    expect(await result).toEqual({ ok: false, error: SEARCH_CANCELLED });
    expect(worker.terminated).toBe(1);
    const early = new AbortController();
    early.abort();
    expect(await mine([], { signal: early.signal }).result).toEqual({
      ok: false,
      error: SEARCH_CANCELLED,
    });
  });
});
