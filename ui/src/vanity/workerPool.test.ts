// One search over several workers: the real worker body with its own real search module in
// each (see testing/inProcessWorker.ts), and a scripted stand-in where the order of messages
// between workers has to be fixed.
import { describe, expect, test } from "vitest";
import { mineAddress, SEARCH_CANCELLED } from "./mine";
import { CPU_ADAPTER, type FromWorker, type KeyMode } from "./protocol";
import { InProcessSearchWorker } from "./testing/inProcessWorker";
import { startMessage } from "./testing/startMessage";
import { loadNodeCore, loadNodeVanity } from "./testing/node-module";
import {
  type CpuFallback,
  limitShare,
  MAX_SEARCH_WORKERS,
  SearchWorkerPool,
  searchWorkerCount,
} from "./workerPool";

async function realWorkers(count: number) {
  const workers: InProcessSearchWorker[] = [];
  for (let i = 0; i < count; i++)
    workers.push(new InProcessSearchWorker(await loadNodeVanity()));
  return workers;
}

/** The address the real wallet import gives the key document's phrase or extended key. */
async function importedAddress(
  keyJson: Uint8Array,
  member: "mnemonic" | "zprv",
) {
  const doc = JSON.parse(new TextDecoder().decode(keyJson)) as Record<
    string,
    string
  >;
  const wallet = (await loadNodeCore()).walletFromKey(doc[member] ?? "");
  if (!wallet.ok) throw new Error(wallet.error);
  return (JSON.parse(wallet.value) as { publicKey: string }).publicKey;
}

function pooled(workers: unknown[]) {
  return () => new SearchWorkerPool(workers as Worker[]) as unknown as Worker;
}

describe("searchWorkerCount", () => {
  test.each([
    [{ backend: "cpu", maxAttempts: 0 }, 2, true, 2],
    [{ backend: "auto", maxAttempts: 0 }, 4, false, 4],
    [{ backend: "auto", maxAttempts: 0 }, 4, true, 1],
    [{ backend: "cpu", maxAttempts: 3 }, 16, false, 3],
    [{ backend: "cpu", maxAttempts: 0 }, 64, false, MAX_SEARCH_WORKERS],
    [{ backend: "cpu", maxAttempts: 0 }, undefined, false, 1],
    [{ backend: "cpu", maxAttempts: 0 }, 0, false, 1],
  ] as const)("%j on %s cores, GPU %s: %i", (options, cores, gpu, want) => {
    expect(searchWorkerCount(options, cores, gpu)).toBe(want);
  });

  test("the limit shares add up to the limit", () => {
    for (const [limit, count] of [
      [5, 2],
      [7, 3],
      [8, 8],
      [1, 1],
    ] as const) {
      const shares = Array.from({ length: count }, (_, i) =>
        limitShare(limit, i, count),
      );
      expect(shares.reduce((a, b) => a + b, 0)).toBe(limit);
      expect(Math.min(...shares)).toBeGreaterThan(0);
    }
    expect(limitShare(0, 1, 2)).toBe(0);
  });
});

describe("a search over several workers", () => {
  test("the first verified match wins once, every worker ends, progress is the total", async () => {
    const workers = await realWorkers(3);
    const progress: FromWorker[] = [];
    const result = await mineAddress({
      prefix: "2",
      insensitive: false,
      maxAttempts: 0,
      backend: "cpu",
      createWorker: pooled(workers),
      onProgress: (event) => progress.push(event),
    });
    await Promise.all(workers.map((w) => w.done));
    if (!result.ok || !result.value) throw new Error(JSON.stringify(result));
    expect(await importedAddress(result.value.keyJson, "mnemonic")).toBe(
      result.value.pkh,
    );
    expect(result.value.pkh.startsWith("2")).toBe(true);
    expect(workers.every((w) => w.terminated)).toBe(true);
    expect(workers.every((w) => w.starts.length === 1)).toBe(true);
    // One account of the preparation, however many workers.
    expect(progress.filter((e) => e.type === "backend")).toHaveLength(1);
    // The totals never go back, and the match counts every worker's attempts.
    const totals = progress.flatMap((e) =>
      e.type === "progress" ? [e.attempts] : [],
    );
    expect(totals).toEqual([...totals].sort((a, b) => a - b));
    const own = workers.map((w) =>
      Math.max(
        0,
        ...w.posted.flatMap((m) =>
          m.type === "progress" || m.type === "match" ? [m.attempts] : [],
        ),
      ),
    );
    expect(result.value.attempts).toBeGreaterThanOrEqual(Math.max(...own));
    expect(result.value.attempts).toBeLessThanOrEqual(
      own.reduce((a, b) => a + b, 0),
    );
  });

  test("an attempt limit is shared out and never overshot", async () => {
    const workers = await realWorkers(2);
    // A leading 1 followed by more digits is accepted but never occurs.
    const result = await mineAddress({
      prefix: "11",
      insensitive: false,
      maxAttempts: 5,
      backend: "cpu",
      createWorker: pooled(workers),
    });
    expect(result).toEqual({ ok: true, value: null });
    expect(workers.map((w) => w.starts)).toEqual([
      [expect.objectContaining({ maxAttempts: 3 })],
      [expect.objectContaining({ maxAttempts: 2 })],
    ]);
    expect(workers.map((w) => w.posted.at(-1))).toEqual([
      { type: "limit", attempts: 3 },
      { type: "limit", attempts: 2 },
    ]);
  });

  test("cancelling ends every worker at once", async () => {
    const workers = await realWorkers(2);
    const controller = new AbortController();
    const result = mineAddress({
      prefix: "nockchain",
      insensitive: false,
      maxAttempts: 0,
      backend: "cpu",
      signal: controller.signal,
      createWorker: pooled(workers),
      onProgress: (e) => {
        if (e.type === "progress") controller.abort();
      },
    });
    expect(await result).toEqual({ ok: false, error: SEARCH_CANCELLED });
    await Promise.all(workers.map((w) => w.done));
    expect(workers.every((w) => w.terminated)).toBe(true);
    // Each worker's own search ended and wiped its session.
    expect(workers.map((w) => w.posted.at(-1))).toEqual([
      { type: "stopped" },
      { type: "stopped" },
    ]);
  });
});

// A search that may use the GPU starts on one worker; Node has no WebGPU, so the real worker
// body runs on the CPU and the pool adds the others, started from the same real module build.
async function gpuFirstPool(cpuWorkers: number) {
  const [first, ...spare] = await realWorkers(cpuWorkers);
  const workers = [first!];
  const fallback: CpuFallback = {
    workers: cpuWorkers,
    spawn: () => {
      const next = spare.shift();
      if (!next) throw new Error("no spare worker");
      workers.push(next);
      return next as unknown as Worker;
    },
  };
  return {
    workers,
    createWorker: () =>
      new SearchWorkerPool(
        [first as unknown as Worker],
        fallback,
      ) as unknown as Worker,
  };
}

describe("a search that may use the GPU and runs on the CPU", () => {
  test("uses every CPU worker, hands one verified match over and ends them all", async () => {
    const { workers, createWorker } = await gpuFirstPool(3);
    const progress: FromWorker[] = [];
    const result = await mineAddress({
      prefix: "2",
      insensitive: false,
      keyMode: "extended",
      maxAttempts: 0,
      createWorker,
      onProgress: (event) => progress.push(event),
    });
    await Promise.all(workers.map((w) => w.done));
    if (!result.ok || !result.value) throw new Error(JSON.stringify(result));
    expect(await importedAddress(result.value.keyJson, "zprv")).toBe(
      result.value.pkh,
    );
    expect(workers).toHaveLength(3);
    expect(workers.map((w) => w.starts[0])).toEqual([
      expect.objectContaining({ backend: "auto" }),
      expect.objectContaining({ backend: "cpu" }),
      expect.objectContaining({ backend: "cpu" }),
    ]);
    expect(workers.every((w) => w.terminated)).toBe(true);
    // The first worker's account of the fallback, with WebGPU's reason, and nobody else's.
    const backends = progress.filter((e) => e.type === "backend");
    expect(backends).toEqual([
      { type: "backend", adapter: CPU_ADAPTER, reason: expect.any(String) },
    ]);
    expect(backends[0]).not.toHaveProperty("reason", "CPU selected");
    expect(backends[0]).not.toHaveProperty("reason", "");
    // The match handed over is one a worker verified and posted.
    const matches = workers.flatMap((w) =>
      w.posted.flatMap((m) => (m.type === "match" ? [m.pkh] : [])),
    );
    expect(matches).toContain(result.value.pkh);
  });

  test.each(["mnemonic", "raw"] as KeyMode[])(
    "shares the limit among the CPU workers (%s)",
    async (keyMode) => {
      const { workers, createWorker } = await gpuFirstPool(3);
      const result = await mineAddress({
        prefix: "11",
        insensitive: false,
        keyMode,
        maxAttempts: 7,
        createWorker,
      });
      expect(result).toEqual({ ok: true, value: null });
      expect(workers.map((w) => w.posted.at(-1))).toEqual([
        { type: "limit", attempts: 3 },
        { type: "limit", attempts: 2 },
        { type: "limit", attempts: 2 },
      ]);
    },
  );

  test("cancelling ends the added workers too", async () => {
    const { workers, createWorker } = await gpuFirstPool(2);
    const controller = new AbortController();
    const result = mineAddress({
      prefix: "nockchain",
      insensitive: false,
      keyMode: "raw",
      maxAttempts: 0,
      signal: controller.signal,
      createWorker,
      onProgress: (e) => {
        if (e.type === "progress") controller.abort();
      },
    });
    expect(await result).toEqual({ ok: false, error: SEARCH_CANCELLED });
    await Promise.all(workers.map((w) => w.done));
    expect(workers).toHaveLength(2);
    expect(workers.every((w) => w.terminated)).toBe(true);
  });
});

class ScriptedWorker {
  onmessage: ((event: MessageEvent<unknown>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  postMessage() {}
  terminate() {
    this.terminated = true;
  }
  say(data: unknown) {
    this.onmessage?.({ data } as MessageEvent<unknown>);
  }
}

describe("SearchWorkerPool", () => {
  test("a second match is wiped and never handed over", async () => {
    const [a, b] = [new ScriptedWorker(), new ScriptedWorker()];
    const result = mineAddress({
      prefix: "2",
      insensitive: false,
      maxAttempts: 0,
      createWorker: pooled([a, b]),
    });
    const progress = (attempts: number) => ({
      type: "progress",
      adapter: "CPU · WASM",
      attempts,
      seconds: 1,
      rate: attempts,
    });
    b.say(progress(4));
    const first = new Uint8Array([1, 2, 3]);
    const second = new Uint8Array([4, 5, 6]);
    a.say({
      type: "match",
      pkh: "2a",
      bytes: first,
      attempts: 3,
      adapter: "x",
    });
    b.say({
      type: "match",
      pkh: "2b",
      bytes: second,
      attempts: 6,
      adapter: "x",
    });
    expect(await result).toEqual({
      ok: true,
      value: { pkh: "2a", keyJson: first, attempts: 7, backend: "x" },
    });
    expect([...second]).toEqual([0, 0, 0]);
    expect(a.terminated && b.terminated).toBe(true);
  });

  test("several workers' progress is merged and passed on at most once per interval", async () => {
    const [a, b] = [new ScriptedWorker(), new ScriptedWorker()];
    const seen: FromWorker[] = [];
    const result = mineAddress({
      prefix: "2",
      insensitive: false,
      maxAttempts: 0,
      createWorker: pooled([a, b]),
      onProgress: (event) => seen.push(event),
    });
    const progress = (attempts: number, seconds: number) => ({
      type: "progress",
      adapter: "CPU · WASM",
      attempts,
      seconds,
      rate: 10,
    });
    a.say(progress(2, 0.01));
    b.say(progress(2, 0.02));
    a.say(progress(4, 0.05));
    b.say(progress(6, 0.12));
    a.say({ type: "error", message: "done" });
    await result;
    expect(seen).toEqual([
      { ...progress(2, 0.01), rate: 10 },
      { ...progress(10, 0.12), rate: 20 },
    ]);
  });

  test("no worker is added once the search is stopping or over", async () => {
    const cpuBackend = {
      type: "backend",
      adapter: CPU_ADAPTER,
      reason: "WebGPU is not available",
    };
    for (const end of ["stop", "terminate"] as const) {
      const first = new ScriptedWorker();
      let spawned = 0;
      const pool = new SearchWorkerPool([first as unknown as Worker], {
        workers: 2,
        spawn: () => (spawned++, new ScriptedWorker() as unknown as Worker),
      });
      pool.postMessage(startMessage({ keyMode: "raw" }));
      if (end === "stop") pool.postMessage({ type: "stop" });
      else pool.terminate();
      first.say(cpuBackend);
      expect(spawned).toBe(0);
    }
  });

  test("a worker that cannot be started fails the search", async () => {
    const first = new ScriptedWorker();
    const result = mineAddress({
      prefix: "2",
      insensitive: false,
      maxAttempts: 0,
      createWorker: () =>
        new SearchWorkerPool([first as unknown as Worker], {
          workers: 2,
          spawn: () => {
            throw new Error("out of memory");
          },
        }) as unknown as Worker,
    });
    first.say({ type: "backend", adapter: CPU_ADAPTER, reason: "none" });
    expect(await result).toEqual({
      ok: false,
      error: "Address generation failed.",
    });
    expect(first.terminated).toBe(true);
  });

  test("a limit settles only when every worker reached its own", async () => {
    const [a, b] = [new ScriptedWorker(), new ScriptedWorker()];
    let settled = false;
    const result = mineAddress({
      prefix: "2",
      insensitive: false,
      maxAttempts: 4,
      createWorker: pooled([a, b]),
    }).then((r) => ((settled = true), r));
    a.say({ type: "limit", attempts: 2 });
    await Promise.resolve();
    expect(settled).toBe(false);
    b.say({ type: "error", message: "boom" });
    expect(await result).toEqual({ ok: false, error: "boom" });
  });
});
