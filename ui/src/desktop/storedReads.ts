// Reads of the wallet file by key, through the host's storage command. A read can be sent ahead
// of the call that needs it: start-up sends the first screen's reads as the page's script
// begins, so that their round trips overlap the evaluation of the rest of the interface instead
// of following it. The next read of that key takes the answer; a write of the key drops it.
import { invokeOrThrow } from "./invoke";

type Found = Record<string, unknown>;

const ahead = new Map<string, Promise<Found>>();

const read = (key: string) =>
  invokeOrThrow<Found>("desktop_storage_get", { keys: [key] });

/** Sends the read of `key` now, unless one is already waiting. */
export function readAhead(key: string): void {
  if (ahead.has(key)) return;
  const pending = read(key);
  // A failure is the taker's to report, not an unhandled rejection before it is taken.
  pending.catch(() => {});
  ahead.set(key, pending);
}

/** The stored entries found for `key`: the read sent ahead, or a new one. */
export function readStored(key: string): Promise<Found> {
  const pending = ahead.get(key);
  ahead.delete(key);
  return pending ?? read(key);
}

/** A read sent ahead of a write would answer the old value: the write drops it. */
export function dropReadsAhead(keys: readonly string[]): void {
  for (const key of keys) ahead.delete(key);
}

/** Every read sent ahead is dropped (the whole file is emptied). */
export function dropAllReadsAhead(): void {
  ahead.clear();
}
