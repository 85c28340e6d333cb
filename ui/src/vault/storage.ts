// Where the engine keeps the vault record: the wallet file, reached through the host's storage
// commands. Tests substitute an in-memory stand-in with the same behaviour.
import { invokeOrThrow } from "../desktop/invoke";

export interface VaultStorage {
  /** The stored value, or undefined when the key is absent. */
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
}

export const hostStorage: VaultStorage = {
  async get(key) {
    const found = await invokeOrThrow<Record<string, unknown>>(
      "desktop_storage_get",
      { keys: [key] },
    );
    return Object.prototype.hasOwnProperty.call(found ?? {}, key)
      ? found[key]
      : undefined;
  },
  async set(key, value) {
    await invokeOrThrow("desktop_storage_set", { items: { [key]: value } });
  },
  async remove(key) {
    await invokeOrThrow("desktop_storage_remove", { keys: [key] });
  },
};
