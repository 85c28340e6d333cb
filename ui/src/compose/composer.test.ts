// The composer's runs against real threads: vitest runs in Node, which has no browser Worker,
// so each run's worker is a Node worker thread (a real thread, busy or answering as scripted)
// behind the Web Worker calls the composer makes. The worker body itself runs with the real
// core in run.test.ts.
import { Worker as Thread } from "node:worker_threads";
import { afterEach, describe, expect, test, vi } from "vitest";
import {
  COMPOSE_CANCELLED,
  COMPOSE_TIME_LIMIT_MS,
  COMPOSE_TOO_LONG,
  Composer,
  type ComposerWorker,
} from "./composer";
import type { ComposeTxV1Input } from "./types";

class ThreadWorker implements ComposerWorker {
  onmessage: ((event: MessageEvent<unknown>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  readonly exited: Promise<number>;
  readonly received: unknown[] = [];
  private readonly thread: Thread;

  constructor(body: string) {
    this.thread = new Thread(
      `const { parentPort } = require("node:worker_threads");
       parentPort.on("message", (message) => { ${body} });`,
      { eval: true },
    );
    this.thread.on("message", (data) =>
      this.onmessage?.({ data } as MessageEvent<unknown>),
    );
    this.thread.on("error", (error) =>
      this.onerror?.({ message: error.message } as ErrorEvent),
    );
    this.exited = new Promise((resolve) => this.thread.once("exit", resolve));
  }
  postMessage(message: unknown) {
    this.received.push(message);
    this.thread.postMessage(message);
  }
  terminate() {
    void this.thread.terminate();
  }
}

const BUSY = "for (;;) {}"; // a composition that never ends
const input: ComposeTxV1Input = {
  source_pkh: "x",
  notes: [],
  outputs: [{ recipient: "y", amount: 1 }],
};

function composerOf(...bodies: string[]) {
  const workers: ThreadWorker[] = [];
  const composer = new Composer(() => {
    const worker = new ThreadWorker(bodies[workers.length] ?? BUSY);
    workers.push(worker);
    return worker;
  });
  return { composer, workers };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("Composer", () => {
  test("a run still busy after 20 seconds ends its thread with the time-limit message", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { composer, workers } = composerOf(BUSY);
    let settled = false;
    const run = composer.compose(input).then((r) => ((settled = true), r));
    await vi.advanceTimersByTimeAsync(COMPOSE_TIME_LIMIT_MS - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await run).toEqual({ ok: false, error: COMPOSE_TOO_LONG });
    expect(COMPOSE_TIME_LIMIT_MS).toBe(20_000);
    await workers[0]!.exited; // the busy thread was really stopped
  });

  test("cancelling ends the thread at once", async () => {
    const { composer, workers } = composerOf(BUSY);
    const abort = new AbortController();
    const run = composer.compose(input, abort.signal);
    abort.abort();
    expect(await run).toEqual({ ok: false, error: COMPOSE_CANCELLED });
    await workers[0]!.exited;
  });

  test("a new run cancels the one before it", async () => {
    const { composer, workers } = composerOf(
      BUSY,
      `parentPort.postMessage({ error: "insufficient funds" });`,
    );
    const first = composer.compose(input);
    const second = composer.compose(input);
    expect(await first).toEqual({ ok: false, error: COMPOSE_CANCELLED });
    expect(await second).toEqual({ ok: false, error: "insufficient funds" });
    await Promise.all(workers.map((w) => w.exited));
    expect(workers[1]!.received).toEqual([{ input }]);
  });

  test("answers, malformed answers and crashes", async () => {
    const bytes = "new Uint8Array([1, 2, 3])";
    const summary = `{ tx_id: "T", inputs_used: ["a/b"], total_fees: 256, spends: [], outputs: [] }`;
    const cases: [string, unknown][] = [
      [
        `parentPort.postMessage({ bytes: ${bytes}, summary: ${summary}, txId: "T" });`,
        {
          ok: true,
          value: {
            bytes: new Uint8Array([1, 2, 3]),
            summary: {
              tx_id: "T",
              inputs_used: ["a/b"],
              total_fees: 256,
              spends: [],
              outputs: [],
            },
            txId: "T",
          },
        },
      ],
      [
        `parentPort.postMessage({ bytes: ${bytes}, summary: {}, txId: "T" });`,
        {
          ok: false,
          error: "Invalid compose_tx_v1_min_inputs response from WASM",
        },
      ],
      [
        `throw new Error("out of memory");`,
        { ok: false, error: "out of memory" },
      ],
    ];
    for (const [body, expected] of cases) {
      const { composer, workers } = composerOf(body);
      expect(await composer.compose(input)).toEqual(expected);
      await workers[0]!.exited;
    }
  });
});
