// The one app-updates store of the shell, wired to the wallet's lock.
import { app } from "../lib/app.svelte";
import { AppUpdatesStore } from "../lib/appUpdates.svelte";
import { developerPanel } from "../lib/developerPanel.svelte";
import { clearPendingWallet } from "../lib/pendingKey";

export const appUpdates = new AppUpdatesStore({
  // Locks the vault, forgets a half-finished onboarding key and locks the wallet store. Without
  // a vault (only watch-only and device wallets) there is no vault to lock and no key to hide
  // behind the lock screen, so only the secrets in memory are forgotten.
  lockEverything: async () => {
    if (app.vaultExists) return (await app.lockNow()) === null;
    clearPendingWallet();
    developerPanel.forgetSecrets();
    return true;
  },
  // The device firmware installer does not exist in this build yet.
  firmwareInstalling: () => false,
});
