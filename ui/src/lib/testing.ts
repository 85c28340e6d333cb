// Doubles shared by the interface's unit tests: a wallet file behind the host channel, a clock.
import { bindVaultClient } from "../vault/client";
import type { VaultReply, VaultRequest } from "../vault/types";
import { setHostChannel } from "../desktop/invoke";
import type { Clock } from "./clock";

/** A wallet file kept in memory, answering the host's storage commands. */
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
    if (command === "desktop_storage_clear") {
      file.clear();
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

/**
 * A vault stand-in answering the engine's messages from plain fields, for the app's flows: the
 * real engine cannot be made to fail one chosen message (a lock, an import), and its Argon2id
 * cost would make each unlock take seconds. Its replies have the engine's shapes.
 */
export class ScriptedVault {
  exists = false;
  unlocked = false;
  password = "";
  wallets: { nickname: string; publicKey: string; key: string }[] = [];
  failing = new Map<string, string>();
  seen: string[] = [];

  bind(): void {
    bindVaultClient(async (message) => this.answer(message) as never);
  }

  answer(message: VaultRequest): VaultReply {
    const type = message.type.replace("vault:", "");
    this.seen.push(type);
    const failure = this.failing.get(type);
    if (failure) return { success: false, error: failure };
    const ok = (data?: unknown): VaultReply =>
      ({ success: true, data }) as VaultReply;
    const summaries = () =>
      this.wallets.map(({ nickname, publicKey }) => ({ nickname, publicKey }));
    const field = (name: string) =>
      String((message as Record<string, unknown>)[name] ?? "");
    switch (type) {
      case "status":
        return ok({ exists: this.exists, unlocked: this.unlocked });
      case "newVault":
        Object.assign(this, { exists: true, unlocked: true });
        this.password = field("password");
        return ok();
      case "unlock":
        if (field("password") !== this.password)
          return { success: false, error: "failed to unwrap VMK" };
        this.unlocked = true;
        return ok({ wallets: summaries() });
      case "lock":
        this.unlocked = false;
        return ok();
      case "getWallets":
        return ok({ wallets: summaries() });
      case "validateKey":
        return ok({ address: addressOf(field("key")) });
      case "importWallet": {
        const key = field("key");
        const owner = this.wallets.find((w) => w.key === key);
        if (owner)
          return {
            success: false,
            error: `wallet ${owner.nickname} already uses that private key`,
          };
        const wallet = {
          nickname: field("nickname"),
          publicKey: addressOf(key),
          key,
        };
        this.wallets.push(wallet);
        return ok({
          wallet: { nickname: wallet.nickname, publicKey: wallet.publicKey },
        });
      }
      default:
        return { success: false, error: `unscripted message ${type}` };
    }
  }
}

/** A stand-in address: the key's first word, so tests can tell keys apart. */
const addressOf = (key: string) => `addr${key.split(" ")[0] ?? ""}`;
