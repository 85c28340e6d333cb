// The wallet file, reached through the host's storage commands.
import { invoke } from "../desktop/invoke";

export async function storageGet(key: string): Promise<unknown> {
  const found = await invoke<Record<string, unknown>>("desktop_storage_get", {
    keys: [key],
  });
  return found?.[key];
}

export async function storageSet(key: string, value: unknown): Promise<void> {
  await invoke("desktop_storage_set", { items: { [key]: value } });
}

export async function storageRemove(key: string): Promise<void> {
  await invoke("desktop_storage_remove", { keys: [key] });
}
