// The application's flows that span screens: start-up, locking, unlocking and saving a new key.
import { systemClock, type Clock } from "./clock";
import { captureHandoff, takeHandoff } from "./handoff";
import { startInactivityLock } from "./inactivity";
import { clearPendingWallet, getPendingWallet } from "./pendingKey";
import { ONBOARDING_ROUTES, router, type Route } from "./router.svelte";
import { settings } from "./settings.svelte";
import { errorText } from "./vault";
import { walletState } from "./walletState.svelte";
import {
  getVaultStatus,
  getWalletsFromVault,
  importWalletToVault,
  lockVaultSession,
  unlockVaultWithPassword,
  validateKey,
} from "./walletService";

export type LoadPhase = "loading" | "ready" | "failed";

class AppController {
  phase = $state<LoadPhase>("loading");
  vaultExists = $state(false);
  #stopInactivity: (() => void) | null = null;
  clock: Clock = systemClock;

  async startUp(): Promise<void> {
    this.phase = "loading";
    try {
      captureHandoff();
      settings.load();
      await walletState.loadFromStorage();
      await this.#routeFromVault();
      this.#applyHandoff();
      this.#startInactivity();
      this.phase = "ready";
    } catch (error) {
      console.error("[App] Unable to load the wallet:", error);
      this.phase = "failed";
    }
  }

  async #routeFromVault(): Promise<void> {
    const status = await getVaultStatus();
    this.vaultExists = status.exists;
    const route = router.currentRoute;
    // "welcome" is where every start begins, so it never keeps the user from the lock screen.
    const inFlow = route !== "welcome" && ONBOARDING_ROUTES.has(route);
    const stays = inFlow || route === "hardware-wallet";
    if (status.exists && !status.unlocked) {
      if (!stays) router.navigate("lock-screen");
      return;
    }
    if (status.exists) {
      const listed = await getWalletsFromVault();
      if (!listed.success) throw new Error(listed.error);
      if (listed.wallets.length > 0) {
        await walletState.mergeVault(listed.wallets);
        if (route === "welcome" || route === "lock-screen")
          router.navigate("dashboard");
      } else if (!stays) router.navigate("welcome");
      return;
    }
    walletState.unlock();
    const keyless = walletState.wallets.length > 0;
    if (
      keyless ||
      route === "hardware-wallet" ||
      route === "import-watch-only"
    ) {
      if (route === "welcome" || route === "lock-screen")
        router.navigate("dashboard");
    } else if (!ONBOARDING_ROUTES.has(route)) router.navigate("welcome");
  }

  #applyHandoff(): boolean {
    if (ONBOARDING_ROUTES.has(router.currentRoute)) return false;
    const target = takeHandoff(this.vaultExists && !walletState.isLocked);
    if (!target) return false;
    router.navigate(target.route, target.data);
    return true;
  }

  #startInactivity(): void {
    this.#stopInactivity?.();
    this.#stopInactivity = startInactivityLock({
      clock: this.clock,
      onInput: () => walletState.noteActivity(),
      check: () => this.#inactivityCheck(),
    });
  }

  async #inactivityCheck(): Promise<void> {
    const status = await getVaultStatus();
    if (!status.exists) return;
    if (router.currentRoute === "hardware-wallet") return;
    if (!walletState.checkAutoLock(settings.value.autoLockTimeout)) return;
    if (status.unlocked) await lockVaultSession();
    this.enterLockScreen();
  }

  enterLockScreen(): void {
    clearPendingWallet();
    walletState.lock();
    if (router.currentRoute !== "lock-screen") router.navigate("lock-screen");
  }

  /** The lock button and its shortcut. Answers the failure text, or null. */
  async lockNow(): Promise<string | null> {
    if (!(await lockVaultSession()))
      return "Unable to lock your wallet. Try again.";
    this.enterLockScreen();
    return null;
  }

  /** The lock screen's unlock. Answers the failure text, or null. */
  async unlock(password: string): Promise<string | null> {
    if (!password) return "Password is required";
    try {
      const result = await unlockVaultWithPassword(password);
      if (!result.success) return "Incorrect password";
      this.vaultExists = true;
      await walletState.mergeVault(result.wallets);
      walletState.updateLastActivity();
      if (!this.#applyHandoff()) router.navigate("dashboard");
      return null;
    } catch (error) {
      console.error("[LockScreen] unlock failed:", error);
      return "Failed to unlock wallet";
    }
  }

  /** Moves the parked key into the unlocked vault and makes it the active wallet. */
  async savePendingKey(): Promise<void> {
    const pending = getPendingWallet();
    if (!pending) return;
    const checked = await validateKey(pending.key);
    if (!checked.success) throw new Error(checked.error);
    if (pending.address && checked.data !== pending.address)
      throw new Error("Wallet address verification failed.");
    const saved = await importWalletToVault(pending.name, pending.key);
    if (!saved.success || !saved.wallet)
      throw new Error(
        "Failed to save wallet to vault: " + (saved.error ?? "no wallet"),
      );
    const wallet = saved.wallet;
    const first = wallet.addresses[0];
    const kept = walletState.wallets.filter(
      (w) =>
        w.id !== wallet.id &&
        !(first !== undefined && w.addresses[0] === first) &&
        !(w.name === wallet.name && w.addresses.length === 0),
    );
    walletState.setWallets([...kept, wallet]);
    walletState.selectWallet(wallet.id);
    walletState.unlock();
    this.vaultExists = true;
    await walletState.saveToStorage();
    clearPendingWallet();
  }

  /** Ends an onboarding flow that was started from inside the app, or goes to `otherwise`. */
  finishFlow(otherwise: Route): void {
    if (walletState.isCreatingAdditionalWallet) {
      walletState.isCreatingAdditionalWallet = false;
      router.navigate("dashboard");
    } else router.navigate(otherwise);
  }
}

export { errorText };
export const app = new AppController();
