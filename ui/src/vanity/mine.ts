// mineAddress: one search in its own workers (one per core on the CPU), settled once. The
// create-wallet flow's copy: cancelling fails at once with "Search cancelled" and ends the
// workers without waiting.
import { err, ok, type Result } from "../core/result";
import {
  decodeWorkerMessage,
  SEARCH_FAILED,
  type FromWorker,
  type KeyMode,
  type StartMessage,
} from "./protocol";
import { SearchWorkerPool, searchWorkerCount } from "./workerPool";

export interface MineResult {
  pkh: string;
  /** The key document's bytes; the caller wipes them once read. */
  keyJson: Uint8Array;
  attempts: number;
  backend: string;
}

export interface MineOptions extends Omit<
  StartMessage,
  "type" | "keyMode" | "backend"
> {
  backend?: StartMessage["backend"];
  /** "mnemonic" unless given: the only kind the create-wallet flow uses. */
  keyMode?: KeyMode;
  signal?: AbortSignal;
  onProgress?: (event: FromWorker) => void;
  /** A worker factory for tests; the real workers by default. */
  createWorker?: () => Worker;
}

export const SEARCH_CANCELLED = "Search cancelled";

export function defaultWorker(): Worker {
  return new Worker(new URL("./worker.ts", import.meta.url), {
    type: "module",
  });
}

// A search that may use the GPU starts on one worker and, if it runs on the CPU after all, the
// pool adds as many as a CPU search uses.
function defaultWorkers(options: MineOptions): Worker {
  const { maxAttempts } = options;
  const cores = navigator.hardwareConcurrency;
  const backend = options.backend ?? "auto";
  const count = searchWorkerCount(
    { backend, maxAttempts },
    cores,
    "gpu" in navigator,
  );
  const cpuCount = searchWorkerCount(
    { backend: "cpu", maxAttempts },
    cores,
    false,
  );
  const workers: Worker[] = [];
  try {
    while (workers.length < count) workers.push(defaultWorker());
  } catch (error) {
    for (const worker of workers) worker.terminate();
    throw error;
  }
  const fallback =
    count < cpuCount ? { workers: cpuCount, spawn: defaultWorker } : undefined;
  return new SearchWorkerPool(workers, fallback) as unknown as Worker;
}

/** A match, null when the attempt limit was reached, or the failure's message. */
export function mineAddress(
  options: MineOptions,
): Promise<Result<MineResult | null>> {
  if (options.signal?.aborted) return Promise.resolve(err(SEARCH_CANCELLED));
  let worker: Worker;
  try {
    worker = options.createWorker?.() ?? defaultWorkers(options);
  } catch {
    return Promise.resolve(err(SEARCH_FAILED));
  }
  return new Promise((resolve) => {
    let settled = false;
    const settle = (result: Result<MineResult | null>) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      options.signal?.removeEventListener("abort", cancel);
      resolve(result);
    };
    const cancel = () => settle(err(SEARCH_CANCELLED));
    options.signal?.addEventListener("abort", cancel);
    worker.onerror = (event) => settle(err(event.message || SEARCH_FAILED));
    worker.onmessage = (event: MessageEvent<unknown>) => {
      const decoded = decodeWorkerMessage(event.data);
      if (!decoded.ok) return settle(decoded);
      const message = decoded.value;
      switch (message.type) {
        case "status":
        case "backend":
        case "progress":
          try {
            options.onProgress?.(message);
          } catch (error) {
            settle(err(error instanceof Error ? error.message : String(error)));
          }
          return;
        case "match":
          return settle(
            ok({
              pkh: message.pkh,
              keyJson: message.bytes,
              attempts: message.attempts,
              backend: message.adapter,
            }),
          );
        case "limit":
          return settle(ok(null));
        case "error":
          return settle(err(message.message));
        case "stopped":
          return settle(err(SEARCH_CANCELLED));
      }
    };
    worker.postMessage({
      type: "start",
      prefix: options.prefix,
      insensitive: options.insensitive,
      keyMode: options.keyMode ?? "mnemonic",
      backend: options.backend ?? "auto",
      lanes: options.lanes,
      steps: options.steps,
      maxAttempts: options.maxAttempts,
    } satisfies StartMessage);
  });
}
