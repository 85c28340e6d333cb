// Whether the provider answers: probed once when the version-0 client is first used, then
// re-read every 10 s by the indicator, which probes again only while it is disconnected.
import { PolledListeners, intervalRepeat, type Repeat } from "./timers";

export type ConnectionStatus = "connecting" | "connected" | "disconnected";
export const CONNECTION_CHECK_MS = 10_000;

export const CONNECTION_TEXT: Record<ConnectionStatus, string> = {
  connected: "Connected",
  connecting: "Connecting...",
  disconnected: "Disconnected",
};

export function createConnectionMonitor(
  ping: () => Promise<boolean>,
  repeat: Repeat = intervalRepeat,
) {
  let status: ConnectionStatus = "connecting";
  let probing: Promise<void> | null = null;
  let started = false;
  const listeners = new PolledListeners<ConnectionStatus>(
    CONNECTION_CHECK_MS,
    repeat,
    () => tick(),
  );

  function probe(): Promise<void> {
    probing ??= ping()
      .catch(() => false)
      .then((up) => {
        status = up ? "connected" : "disconnected";
        probing = null;
        listeners.emit(status);
      });
    return probing;
  }

  function tick(): void {
    listeners.emit(status);
    if (status === "disconnected") void probe();
  }

  return {
    get status() {
      return status;
    },
    /** The self-test of the version-0 client, run once. */
    start(): Promise<void> {
      if (started) return probing ?? Promise.resolve();
      started = true;
      return probe();
    },
    tick,
    subscribe(listener: (status: ConnectionStatus) => void): () => void {
      listener(status);
      return listeners.watch(listener, false);
    },
  };
}

export type ConnectionMonitor = ReturnType<typeof createConnectionMonitor>;
