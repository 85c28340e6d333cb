// The builder's composer runs: each in a fresh worker that is ended when its answer comes, when
// it has taken 20 seconds, when it is cancelled, or when a newer run starts.
import { err, ok, type Result } from "../core/result";
import { invalidAnswer, isComposeSummary } from "./answer";
import type { ComposeRequest } from "./protocol";
import type { ComposedDraft, ComposeTxV1Input } from "./types";

export const COMPOSE_TIME_LIMIT_MS = 20_000;
export const COMPOSE_TOO_LONG =
  "Input selection took too long. Try a smaller amount or choose notes manually.";
export const COMPOSE_CANCELLED = "Input selection cancelled";
export const COMPOSE_CRASHED = "Unable to calculate transaction inputs.";

/** The part of a Worker a run uses. */
export interface ComposerWorker {
  postMessage(message: ComposeRequest): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<unknown>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

function defaultWorker(): ComposerWorker {
  return new Worker(new URL("./worker.ts", import.meta.url), {
    type: "module",
  });
}

function decodeReply(data: unknown): Result<ComposedDraft> {
  const reply = data as Record<string, unknown> | null;
  if (reply && typeof reply.error === "string") return err(reply.error);
  if (
    reply &&
    reply.bytes instanceof Uint8Array &&
    typeof reply.txId === "string" &&
    isComposeSummary(reply.summary)
  )
    return ok({
      bytes: reply.bytes,
      summary: reply.summary,
      txId: reply.txId,
    });
  return err(invalidAnswer("compose_tx_v1_min_inputs"));
}

export class Composer {
  #cancelCurrent: (() => void) | null = null;

  constructor(
    private readonly createWorker: () => ComposerWorker = defaultWorker,
  ) {}

  /** Composes with the fewest inputs; starting a run cancels the one before it. */
  compose(
    input: ComposeTxV1Input,
    signal?: AbortSignal,
  ): Promise<Result<ComposedDraft>> {
    this.cancel();
    if (signal?.aborted) return Promise.resolve(err(COMPOSE_CANCELLED));
    let worker: ComposerWorker;
    try {
      worker = this.createWorker();
    } catch {
      return Promise.resolve(err(COMPOSE_CRASHED));
    }
    return new Promise((resolve) => {
      let settled = false;
      const settle = (result: Result<ComposedDraft>) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        worker.terminate();
        signal?.removeEventListener("abort", cancel);
        if (this.#cancelCurrent === cancel) this.#cancelCurrent = null;
        resolve(result);
      };
      const cancel = () => settle(err(COMPOSE_CANCELLED));
      const timer = setTimeout(
        () => settle(err(COMPOSE_TOO_LONG)),
        COMPOSE_TIME_LIMIT_MS,
      );
      this.#cancelCurrent = cancel;
      signal?.addEventListener("abort", cancel);
      worker.onerror = (event) => settle(err(event.message || COMPOSE_CRASHED));
      worker.onmessage = (event) => settle(decodeReply(event.data));
      worker.postMessage({ input });
    });
  }

  /** Ends the run in progress, if any, with "Input selection cancelled". */
  cancel(): void {
    this.#cancelCurrent?.();
  }
}
