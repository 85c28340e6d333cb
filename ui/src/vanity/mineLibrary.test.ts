// The library form of mineAddress: cancellation asks the worker to stop and waits for it, but
// never longer than five seconds; the create-wallet copy's immediate form is in mine.test.ts.
import { afterEach, describe, expect, test, vi } from "vitest";
import { GENERATION_CANCELLED, STOP_WAIT_MS, mineAddress } from "./mineLibrary";
import { ScriptedWorker } from "./testing/scriptedWorker";

const MATCH = {
  type: "match",
  pkh: "2abc",
  bytes: new TextEncoder().encode("{}"),
  attempts: 3,
  adapter: "CPU · WASM",
};

function mine(
  replies: unknown[],
  stopReplies: unknown[],
  extra: Partial<Parameters<typeof mineAddress>[0]> = {},
) {
  const worker = new ScriptedWorker(replies, stopReplies);
  let created = 0;
  const result = mineAddress({
    prefix: "2",
    insensitive: false,
    maxAttempts: 0,
    createWorker: () => {
      created++;
      return worker as unknown as Worker;
    },
    ...extra,
  });
  return { worker, result, created: () => created };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("library mineAddress", () => {
  test("asks for an extended key by default and forwards the GPU sizes", async () => {
    const { worker, result } = mine([{ type: "limit", attempts: 8 }], [], {
      lanes: 16,
      steps: 4,
      maxAttempts: 8,
    });
    expect(await result).toEqual({ ok: true, value: null });
    expect(worker.sent).toEqual([
      {
        type: "start",
        prefix: "2",
        insensitive: false,
        keyMode: "extended",
        backend: "auto",
        lanes: 16,
        steps: 4,
        maxAttempts: 8,
      },
    ]);
  });

  test("an already-cancelled signal fails without starting a worker", async () => {
    const controller = new AbortController();
    controller.abort();
    const { result, created } = mine([], [], { signal: controller.signal });
    expect(await result).toEqual({ ok: false, error: GENERATION_CANCELLED });
    expect(created()).toBe(0);
  });

  test("a later cancellation sends stop and fails once the worker has stopped", async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const { worker, result } = mine([], [{ type: "stopped" }], {
      signal: controller.signal,
    });
    await Promise.resolve();
    controller.abort();
    expect(await result).toEqual({ ok: false, error: GENERATION_CANCELLED });
    expect(worker.sent.at(-1)).toEqual({ type: "stop" });
    expect(worker.terminated).toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  test("a worker that never stops is ended after the wait", async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const { worker, result } = mine([], [], { signal: controller.signal });
    let settled = false;
    void result.then(() => (settled = true));
    controller.abort();
    await vi.advanceTimersByTimeAsync(STOP_WAIT_MS - 1);
    expect(settled).toBe(false);
    expect(worker.terminated).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual({ ok: false, error: GENERATION_CANCELLED });
    expect(worker.terminated).toBe(1);
  });

  test("a match that arrives after the cancellation is wiped and not handed out", async () => {
    const controller = new AbortController();
    const bytes = new TextEncoder().encode('{"secret":1}');
    const { result } = mine([], [{ ...MATCH, bytes }], {
      signal: controller.signal,
    });
    await Promise.resolve();
    controller.abort();
    expect(await result).toEqual({ ok: false, error: GENERATION_CANCELLED });
    expect(bytes.every((b) => b === 0)).toBe(true);
  });
});
