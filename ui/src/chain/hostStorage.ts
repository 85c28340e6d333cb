// The sealed credential's place in the wallet file, through the host's storage commands.
import { invoke } from "../desktop/invoke";
import type { CredentialStorage } from "./credentialStore";

export const hostCredentialStorage: CredentialStorage = {
  async get(key) {
    const found = await invoke<Record<string, unknown>>("desktop_storage_get", {
      keys: [key],
    });
    return found?.[key];
  },
  async set(key, value) {
    await invoke("desktop_storage_set", { items: { [key]: value } });
  },
};
