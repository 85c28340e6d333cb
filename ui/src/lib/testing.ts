// Doubles shared by the interface's unit tests: a wallet file behind the host channel, a clock.
import { setHostChannel } from "../desktop/invoke";
import type { Clock } from "./clock";

/** A wallet file kept in memory, answering the host's three storage commands. */
export function memoryWalletFile(): Map<string, unknown> {
  const file = new Map<string, unknown>();
  setHostChannel(async (command, args) => {
    if (command === "desktop_storage_get")
      return Object.fromEntries(
        (args.keys as string[])
          .filter((k) => file.has(k))
          .map((k) => [k, structuredClone(file.get(k))]),
      );
    if (command === "desktop_storage_set") {
      for (const [k, v] of Object.entries(args.items as object))
        file.set(k, structuredClone(v));
      return null;
    }
    if (command === "desktop_storage_remove") {
      for (const k of args.keys as string[]) file.delete(k);
      return null;
    }
    throw new Error(`unexpected command ${command}`);
  });
  return file;
}

export class ManualClock implements Clock {
  time = 1_000_000;
  #timers: { every: number; next: number; tick: () => void }[] = [];

  now(): number {
    return this.time;
  }

  every(ms: number, tick: () => void): () => void {
    const timer = { every: ms, next: this.time + ms, tick };
    this.#timers.push(timer);
    return () => (this.#timers = this.#timers.filter((t) => t !== timer));
  }

  /** Moves time forward, firing every timer that falls due on the way. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const due = this.#timers
        .filter((t) => t.next <= end)
        .sort((a, b) => a.next - b.next)[0];
      if (!due) break;
      this.time = due.next;
      due.next += due.every;
      due.tick();
    }
    this.time = end;
  }
}

export class MemoryStorage implements Storage {
  #items = new Map<string, string>();
  get length() {
    return this.#items.size;
  }
  clear() {
    this.#items.clear();
  }
  getItem(key: string) {
    return this.#items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.#items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.#items.delete(key);
  }
  setItem(key: string, value: string) {
    this.#items.set(key, String(value));
  }
}
