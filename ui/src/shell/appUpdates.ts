// The one app-updates store of the shell, wired to the wallet's lock.
import { app } from "../lib/app.svelte";
import { AppUpdatesStore } from "../lib/appUpdates.svelte";

export const appUpdates = new AppUpdatesStore({
  // Locks the vault, forgets a half-finished onboarding key and locks the wallet store.
  lockEverything: async () => (await app.lockNow()) === null,
  // The device firmware installer does not exist in this build yet.
  firmwareInstalling: () => false,
});
