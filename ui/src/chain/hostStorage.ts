// The sealed credential's place in the wallet file, through the host's storage commands.
import { mapResult } from "../core/result";
import { invoke } from "../desktop/invoke";
import type { CredentialStorage } from "./credentialStore";

export const hostCredentialStorage: CredentialStorage = {
  async get(key) {
    const found = await invoke<Record<string, unknown> | null>(
      "desktop_storage_get",
      { keys: [key] },
    );
    return mapResult(found, (items) => items?.[key]);
  },
  async set(key, value) {
    const stored = await invoke("desktop_storage_set", {
      items: { [key]: value },
    });
    return mapResult(stored, () => undefined);
  },
};
