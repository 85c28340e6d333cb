// "Clear All Data": the vault, the whole wallet file and the web view's local storage, then a
// fresh start of the page. Nothing is cleared in memory first, so a failure leaves the app as it
// was and says so.
import { messageOf } from "../core/result";
import { storageClear } from "./storage";
import { wipeVault } from "./walletService";

export const CLEAR_FAILED = "Unable to clear wallet data. Please try again.";
export const CLEAR_CONFIRMATION =
  "This will delete ALL wallet data. Are you sure?";

export interface ClearDataDeps {
  wipeVault(): Promise<{ ok: boolean }>;
  clearWalletFile(): Promise<void>;
  local: Pick<Storage, "clear">;
  reload(): void;
}

const appDeps = (): ClearDataDeps => ({
  wipeVault,
  clearWalletFile: storageClear,
  local: localStorage,
  reload: () => location.reload(),
});

/** Answers null once the reload is under way, else the failure text. */
export async function clearAllData(
  deps: ClearDataDeps = appDeps(),
): Promise<string | null> {
  try {
    const wiped = await deps.wipeVault();
    if (!wiped.ok) return CLEAR_FAILED;
    await deps.clearWalletFile();
    deps.local.clear();
  } catch (error) {
    console.error("[Settings] clearing wallet data failed:", messageOf(error));
    return CLEAR_FAILED;
  }
  deps.reload();
  return null;
}
