// The latest block height, polled every 30 s only while someone looks at it. Reads that
// overlap share one request; a failed read shows as null until a later one succeeds.
import type { Result } from "../core/result";
import { Listeners, intervalRepeat, type Repeat } from "./timers";

export const TIP_POLL_MS = 30_000;

export function createChainTip(
  readTip: () => Promise<Result<number>>,
  repeat: Repeat = intervalRepeat,
) {
  let height: number | null = null;
  let inFlight: Promise<void> | null = null;
  let stop: (() => void) | null = null;
  const listeners = new Listeners<number | null>();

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
      const remove = listeners.add(listener);
      listener(height);
      if (listeners.size === 1) {
        void refresh();
        stop = repeat(TIP_POLL_MS, () => void refresh());
      }
      return () => {
        remove();
        if (listeners.size === 0) {
          stop?.();
          stop = null;
        }
      };
    },
  };
}

export type ChainTip = ReturnType<typeof createChainTip>;
