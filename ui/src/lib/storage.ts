// The wallet file, reached through the host's storage commands.
import { invokeOrThrow } from "../desktop/invoke";

export async function storageGet(key: string): Promise<unknown> {
  const found = await invokeOrThrow<Record<string, unknown>>(
    "desktop_storage_get",
    { keys: [key] },
  );
  return found?.[key];
}

export async function storageSet(key: string, value: unknown): Promise<void> {
  await invokeOrThrow("desktop_storage_set", { items: { [key]: value } });
}

export async function storageRemove(key: string): Promise<void> {
  await invokeOrThrow("desktop_storage_remove", { keys: [key] });
}

/** Empties the wallet file: every key, the vault's and the sign-in credentials' included. */
export async function storageClear(): Promise<void> {
  await invokeOrThrow("desktop_storage_clear", {});
}
