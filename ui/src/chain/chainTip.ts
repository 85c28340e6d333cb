// The latest block height, polled every 30 s only while someone looks at it. Reads that
// overlap share one request; a failed read shows as null until a later one succeeds.
import type { Result } from "../core/result";
import { PolledListeners, intervalRepeat, type Repeat } from "./timers";

export const TIP_POLL_MS = 30_000;

export function createChainTip(
  readTip: () => Promise<Result<number>>,
  repeat: Repeat = intervalRepeat,
) {
  let height: number | null = null;
  let inFlight: Promise<void> | null = null;
  const listeners = new PolledListeners<number | null>(
    TIP_POLL_MS,
    repeat,
    () => void refresh(),
  );

  function refresh(): Promise<void> {
    inFlight ??= readTip().then((tip) => {
      height = tip.ok ? tip.value : null;
      inFlight = null;
      listeners.emit(height);
    });
    return inFlight;
  }

  return {
    get value() {
      return height;
    },
    refresh,
    /** Calls the listener with the current height now and on every change. */
    subscribe(listener: (height: number | null) => void): () => void {
      listener(height);
      return listeners.watch(listener, true);
    },
  };
}

export type ChainTip = ReturnType<typeof createChainTip>;
