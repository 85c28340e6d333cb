// Several search workers behind one Worker-shaped object, so that mineAddress settles over them
// exactly as over one. Each worker draws its own random starting entropy, so their ranges do not
// meet in practice; the attempt limit is shared out so that the total is never overshot.
// Progress is the total of all workers, the first match wins and is handed over once, and a
// match that arrives after it is wiped where it lands. A search that may use the GPU starts on
// one worker; when that worker reports the CPU instead, the pool adds the other CPU workers.
import {
  CPU_ADAPTER,
  decodeWorkerMessage,
  SEARCH_FAILED,
  type FromWorker,
  type StartMessage,
  type ToWorker,
} from "./protocol";

/** More workers than this only add memory: each one holds its own search module. */
export const MAX_SEARCH_WORKERS = 8;

/**
 * Each worker reports after every small batch; merged, several workers would report several
 * times as often, so the total is passed on at most once per this many seconds of search.
 */
export const PROGRESS_INTERVAL_SECONDS = 0.1;

/**
 * How many workers one search uses: one per core (at least one, at most MAX_SEARCH_WORKERS,
 * never more than the attempt limit), but a single one when the search may run on a GPU,
 * because the GPU pipeline is driven from one worker and the CPU is then not the bottleneck.
 */
export function searchWorkerCount(
  options: Pick<StartMessage, "backend" | "maxAttempts">,
  cores: number | undefined,
  gpuExposed: boolean,
): number {
  if (options.backend !== "cpu" && gpuExposed) return 1;
  const wanted = Math.min(
    Math.max(1, Math.floor(cores ?? 1) || 1),
    MAX_SEARCH_WORKERS,
  );
  return options.maxAttempts > 0
    ? Math.min(wanted, options.maxAttempts)
    : wanted;
}

/** The attempt limit of worker `index` of `count`; 0 (no limit) stays 0 for all of them. */
export function limitShare(limit: number, index: number, count: number) {
  if (limit === 0) return 0;
  return Math.floor(limit / count) + (index < limit % count ? 1 : 0);
}

/** The workers a search that starts on one worker for the GPU adds if it runs on the CPU. */
export interface CpuFallback {
  /** How many workers the search uses on the CPU, the first one included. */
  workers: number;
  spawn: () => Worker;
}

interface WorkerTally {
  attempts: number;
  seconds: number;
  rate: number;
  limited: boolean;
}

export class SearchWorkerPool {
  onmessage: ((event: MessageEvent<unknown>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  private readonly workers: Worker[] = [];
  private readonly tallies: WorkerTally[] = [];
  private settled = false;
  private stopping = false;
  private start: StartMessage | null = null;
  private lastProgressSeconds = -Infinity;

  /** With `fallback`, `workers` is the one worker the search starts on. */
  constructor(
    workers: Worker[],
    private readonly fallback?: CpuFallback,
  ) {
    for (const worker of workers) this.attach(worker);
  }

  postMessage(message: ToWorker): void {
    if (message.type === "stop") this.stopping = true;
    else this.start = message;
    const count = this.workers.length;
    this.workers.forEach((worker, index) =>
      worker.postMessage(
        message.type === "start"
          ? {
              ...message,
              maxAttempts: limitShare(message.maxAttempts, index, count),
              ...(this.fallback && {
                cpuMaxAttempts: limitShare(
                  message.maxAttempts,
                  index,
                  this.fallback.workers,
                ),
              }),
            }
          : message,
      ),
    );
  }

  terminate(): void {
    this.settled = true;
    for (const worker of this.workers) worker.terminate();
  }

  private attach(worker: Worker): void {
    const index = this.workers.length;
    this.workers.push(worker);
    this.tallies.push({ attempts: 0, seconds: 0, rate: 0, limited: false });
    worker.onmessage = (event: MessageEvent<unknown>) =>
      this.receive(index, event.data);
    worker.onerror = (event) => {
      if (!this.settled) this.onerror?.(event);
    };
  }

  // The first worker runs on the CPU after all: the others join it with their shares of the
  // limit, which its own share already counts on.
  private addCpuWorkers(): void {
    const { fallback, start } = this;
    if (!fallback || !start || this.stopping) return;
    try {
      for (let index = this.workers.length; index < fallback.workers; index++) {
        const worker = fallback.spawn();
        this.attach(worker);
        worker.postMessage({
          ...start,
          backend: "cpu",
          maxAttempts: limitShare(start.maxAttempts, index, fallback.workers),
        } satisfies StartMessage);
      }
    } catch {
      this.emit({ type: "error", message: SEARCH_FAILED });
    }
  }

  private total(): number {
    return this.tallies.reduce((sum, t) => sum + t.attempts, 0);
  }

  private emit(data: unknown): void {
    this.onmessage?.({ data } as MessageEvent<unknown>);
  }

  private receive(index: number, data: unknown): void {
    if (this.settled) return wipeKeyDocument(data);
    const decoded = decodeWorkerMessage(data);
    // mineAddress decodes again and fails with the decoding message.
    if (!decoded.ok) return this.emit(data);
    const message = decoded.value;
    const tally = this.tallies[index];
    if (!tally) return;
    switch (message.type) {
      case "status":
      case "backend":
        // Every worker prepares the same way; one account of it is enough.
        if (index !== 0) return;
        this.emit(message);
        if (message.type === "backend" && message.adapter === CPU_ADAPTER)
          this.addCpuWorkers();
        return;
      case "progress":
        tally.attempts = message.attempts;
        tally.seconds = message.seconds;
        tally.rate = message.rate;
        return this.forwardProgress(message.adapter);
      case "match":
        tally.attempts = message.attempts;
        this.settled = true;
        return this.emit({ ...message, attempts: this.total() });
      case "limit":
        tally.attempts = message.attempts;
        tally.limited = true;
        if (this.tallies.every((t) => t.limited))
          this.emit({ type: "limit", attempts: this.total() });
        return;
      case "error":
      case "stopped":
        return this.emit(message);
    }
  }

  private forwardProgress(adapter: string): void {
    const seconds = Math.max(...this.tallies.map((t) => t.seconds));
    if (
      this.workers.length > 1 &&
      seconds < this.lastProgressSeconds + PROGRESS_INTERVAL_SECONDS
    )
      return;
    this.lastProgressSeconds = seconds;
    this.emit({
      type: "progress",
      adapter,
      attempts: this.total(),
      seconds,
      rate: this.tallies.reduce((sum, t) => sum + t.rate, 0),
    } satisfies FromWorker);
  }
}

// A second match, from a worker that had not yet seen the end of the search, is never read.
function wipeKeyDocument(data: unknown): void {
  const bytes = (data as { bytes?: unknown } | null)?.bytes;
  if (bytes instanceof Uint8Array) bytes.fill(0);
}
