// An in-memory stand-in for the wallet file behind the host's storage commands: values go
// through JSON as they would on disk, and a damaged file fails every command with the host's
// text without changing anything.
import type { VaultStorage } from "../storage";

export const UNREADABLE =
  "Saved wallet data is unreadable. Preserve wallet.json for recovery.";

export class MemoryWalletFile implements VaultStorage {
  readonly items = new Map<string, string>();
  unreadable = false;
  writes = 0;

  async get(key: string): Promise<unknown> {
    await this.roundTrip();
    const text = this.items.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }

  async set(key: string, value: unknown): Promise<void> {
    await this.roundTrip();
    this.items.set(key, JSON.stringify(value));
    this.writes++;
  }

  async remove(key: string): Promise<void> {
    await this.roundTrip();
    this.items.delete(key);
    this.writes++;
  }

  /** The stored value as the file holds it (for assertions). */
  peek(key: string): unknown {
    const text = this.items.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }

  // Each command is a message to the host: it answers on a later turn of the event loop.
  private async roundTrip(): Promise<void> {
    await new Promise((done) => setTimeout(done, 1));
    if (this.unreadable) throw new Error(UNREADABLE);
  }
}
