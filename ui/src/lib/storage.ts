// The wallet file, reached through the host's storage commands.
import { invokeOrThrow } from "../desktop/invoke";
import {
  dropAllReadsAhead,
  dropReadsAhead,
  readStored,
} from "../desktop/storedReads";

export async function storageGet(key: string): Promise<unknown> {
  const found = await readStored(key);
  return found?.[key];
}

export async function storageSet(key: string, value: unknown): Promise<void> {
  dropReadsAhead([key]);
  await invokeOrThrow("desktop_storage_set", { items: { [key]: value } });
}

export async function storageRemove(key: string): Promise<void> {
  dropReadsAhead([key]);
  await invokeOrThrow("desktop_storage_remove", { keys: [key] });
}

/** Empties the wallet file: every key, the vault's and the sign-in credentials' included. */
export async function storageClear(): Promise<void> {
  dropAllReadsAhead();
  await invokeOrThrow("desktop_storage_clear", {});
}
