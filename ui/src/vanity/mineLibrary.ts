// mineAddress as a library offers it: every key kind ("extended" by default), and a cancellation
// that lets the worker finish its batch and wipe its session ("stop", then up to 5 s for
// "stopped") before failing with "Generation cancelled". The create-wallet flow keeps the
// immediate form in mine.ts.
import { err, type Result } from "../core/result";
import {
  defaultWorker,
  mineAddress as mineInWorker,
  type MineOptions,
  type MineResult,
} from "./mine";
import type { ToWorker } from "./protocol";

export const GENERATION_CANCELLED = "Generation cancelled";
export const STOP_WAIT_MS = 5000;

/** A match, null when the attempt limit was reached, or the failure's message. */
export function mineAddress(
  options: MineOptions,
): Promise<Result<MineResult | null>> {
  const { signal } = options;
  if (signal?.aborted) return Promise.resolve(err(GENERATION_CANCELLED));
  const create = options.createWorker ?? defaultWorker;
  let worker: Worker | null = null;
  // Ends the worker at once when it does not answer "stop" in time.
  const giveUp = new AbortController();
  const search = mineInWorker({
    ...options,
    keyMode: options.keyMode ?? "extended",
    signal: giveUp.signal,
    createWorker: () => (worker = create()),
  });
  if (!signal) return search;
  let cancelled = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancel = () => {
    cancelled = true;
    worker?.postMessage({ type: "stop" } satisfies ToWorker);
    timer = setTimeout(() => giveUp.abort(), STOP_WAIT_MS);
  };
  signal.addEventListener("abort", cancel, { once: true });
  return search.then((result) => {
    signal.removeEventListener("abort", cancel);
    clearTimeout(timer);
    if (!cancelled) return result;
    // A match that raced the cancellation is not handed out.
    if (result.ok && result.value) result.value.keyJson.fill(0);
    return err(GENERATION_CANCELLED);
  });
}
