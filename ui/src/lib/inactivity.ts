// Locks the software wallets after a quiet period, checked every 30 seconds.
import type { Clock } from "./clock";

export const CHECK_INTERVAL_MS = 30_000;
const INPUT_EVENTS = ["mousedown", "keydown", "touchstart", "scroll"] as const;

export interface InactivityHooks {
  clock: Clock;
  onInput(): void;
  /** One check; answers nothing, failures are logged and the next tick tries again. */
  check(): Promise<void>;
}

export function startInactivityLock(
  hooks: InactivityHooks,
  target: EventTarget = window,
): () => void {
  const onInput = () => hooks.onInput();
  for (const name of INPUT_EVENTS)
    target.addEventListener(name, onInput, { passive: true, capture: true });
  const stop = hooks.clock.every(CHECK_INTERVAL_MS, () => {
    hooks
      .check()
      .catch((error) =>
        console.error("Unable to check wallet auto-lock:", error),
      );
  });
  return () => {
    stop();
    for (const name of INPUT_EVENTS)
      target.removeEventListener(name, onInput, { capture: true });
  };
}
