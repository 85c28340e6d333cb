// The application's flows that span screens: start-up, locking, unlocking and saving a new key.
import { vanitySession } from "./vanitySession";
import { systemClock, type Clock } from "./clock";
import { developerPanel } from "./developerPanel.svelte";
import { captureHandoff, listenForHandoffLinks, takeHandoff } from "./handoff";
import { startInactivityLock } from "./inactivity";
import { clearPendingWallet, getPendingWallet } from "./pendingKey";
import { ONBOARDING_ROUTES, router, type Route } from "./router.svelte";
import { settings } from "./settings.svelte";
import { err, ok, unwrap, type Result } from "../core/result";
import { isKeyless } from "./wallet";
import { walletState } from "./walletState.svelte";
import {
  getVaultStatus,
  getWalletsFromVault,
  importWalletToVault,
  lockVaultSession,
  unlockVaultWithPassword,
  validateKey,
  type VaultStatus,
} from "./walletService";

export type LoadPhase = "loading" | "ready" | "failed";

export const LOCK_FAILED = "Unable to lock your wallet. Try again.";
export const NOTHING_SAVED =
  "Nothing was saved: the new wallet's key is no longer here. Start again.";

/**
 * The chain client (its gRPC and protobuf code) is fetched only once a wallet is unlocked, so
 * that the welcome and lock screens never wait for it.
 */
function refreshChainAfterUnlock(): void {
  import("./chainData.svelte").then(
    ({ chainData }) => chainData.afterUnlock(),
    (error: unknown) =>
      console.warn("[WalletData] refresh after unlock failed:", error),
  );
}

class AppController {
  phase = $state<LoadPhase>("loading");
  vaultExists = $state(false);
  /** A failure of the app's own work (locking) shown in the shell's banner until dismissed. */
  notice = $state<string | null>(null);
  /** What just finished ("Wallet renamed"), shown briefly and read out. */
  confirmation = $state<string | null>(null);
  /** The text of the polite live region: screen changes and confirmations. */
  announcement = $state("");
  #confirmationTimer: ReturnType<typeof setTimeout> | undefined;
  #stopInactivity: (() => void) | null = null;
  #stopHandoffLinks: (() => void) | null = null;
  clock: Clock = systemClock;

  async startUp(): Promise<void> {
    this.phase = "loading";
    try {
      captureHandoff();
      this.#stopHandoffLinks ??= listenForHandoffLinks(() => {
        if (this.phase === "ready") this.#applyHandoff();
      });
      settings.load();
      // The vault's status and the wallet record are read from the host side by side: the first
      // screen waits for both, and neither needs the other.
      const status = getVaultStatus();
      await walletState.loadFromStorage();
      await this.#routeFromVault(await status);
      this.#applyHandoff();
      this.#startInactivity();
      this.phase = "ready";
    } catch (error) {
      console.error("[App] Unable to load the wallet:", error);
      this.phase = "failed";
    }
  }

  async #routeFromVault(reply: Result<VaultStatus>): Promise<void> {
    // Start-up cannot go on without the vault's status: its failure is the page's failure.
    const status = unwrap(reply);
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
      const wallets = unwrap(await getWalletsFromVault());
      if (wallets.length > 0) {
        await walletState.mergeVault(wallets);
        refreshChainAfterUnlock();
        if (route === "welcome" || route === "lock-screen")
          router.navigate("dashboard");
      } else if (!stays) router.navigate("welcome");
      return;
    }
    // Without a vault no software wallet has keys: only watch-only and device wallets remain.
    const keyless = walletState.wallets.filter(isKeyless);
    if (keyless.length !== walletState.wallets.length) {
      walletState.setWallets(keyless);
      await walletState.saveToStorage();
    }
    walletState.unlock();
    if (
      keyless.length > 0 ||
      route === "hardware-wallet" ||
      route === "import-watch-only"
    ) {
      if (route === "welcome" || route === "lock-screen")
        router.navigate("dashboard");
    } else if (!ONBOARDING_ROUTES.has(route)) router.navigate("welcome");
  }

  #applyHandoff(): boolean {
    if (ONBOARDING_ROUTES.has(router.currentRoute)) return false;
    // A locked vault keeps the request until the lock screen has been passed.
    if (this.vaultExists && walletState.isLocked) return false;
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
    const reply = await getVaultStatus();
    if (!reply.ok) throw new Error(reply.error);
    const status = reply.value;
    if (!status.exists) return;
    if (router.currentRoute === "hardware-wallet") return;
    if (!walletState.checkAutoLock(settings.value.autoLockTimeout)) return;
    if (status.unlocked && !(await lockVaultSession()).ok) {
      // The keys are still open: say so, and stay unlocked so that the next tick tries again.
      walletState.unlock();
      this.notice = LOCK_FAILED;
      return;
    }
    this.enterLockScreen();
  }

  enterLockScreen(): void {
    clearPendingWallet();
    vanitySession.clear();
    developerPanel.forgetSecrets();
    walletState.lock();
    if (router.currentRoute !== "lock-screen") router.navigate("lock-screen");
  }

  /** The lock button and its shortcut. Answers the failure text, or null. */
  async lockNow(): Promise<string | null> {
    if (!(await lockVaultSession()).ok) return LOCK_FAILED;
    this.enterLockScreen();
    return null;
  }

  /** The lock screen's unlock. Answers the failure text, or null. */
  async unlock(password: string): Promise<string | null> {
    if (!password) return "Password is required";
    try {
      const result = await unlockVaultWithPassword(password);
      if (!result.ok) return "Incorrect password";
      this.vaultExists = true;
      await walletState.mergeVault(result.value);
      walletState.updateLastActivity();
      refreshChainAfterUnlock();
      // An empty vault has nothing to show: the welcome screen creates or imports a wallet.
      if (walletState.wallets.length === 0) router.navigate("welcome");
      else if (!this.#applyHandoff()) router.navigate("dashboard");
      this.confirm("Unlocked");
      return null;
    } catch (error) {
      console.error("[LockScreen] unlock failed:", error);
      return "Failed to unlock wallet";
    }
  }

  /**
   * Moves the parked key into the unlocked vault and makes it the active wallet. A failure of
   * the wallet file's write still arrives as a thrown error from the host's layer.
   */
  async savePendingKey(): Promise<Result<void>> {
    const pending = getPendingWallet();
    if (!pending) return err(NOTHING_SAVED);
    const checked = await validateKey(pending.key);
    if (!checked.ok) return checked;
    if (pending.address && checked.value !== pending.address)
      return err("Wallet address verification failed.");
    const saved = await importWalletToVault(pending.name, pending.key);
    if (!saved.ok) return err("Failed to save wallet to vault: " + saved.error);
    const wallet = saved.value;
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
    return ok(undefined);
  }

  /** Starts creating, importing or watching a wallet; `additional` when started inside the app. */
  startFlow(route: Route, additional: boolean): void {
    clearPendingWallet();
    walletState.isCreatingAdditionalWallet = additional;
    router.navigate(route);
  }

  /** Ends an onboarding flow that was started from inside the app, or goes to `otherwise`. */
  finishFlow(otherwise: Route): void {
    const destination = walletState.isCreatingAdditionalWallet
      ? "dashboard"
      : otherwise;
    walletState.isCreatingAdditionalWallet = false;
    router.navigate(destination);
    const added = walletState.activeWallet?.name;
    if (destination === "dashboard" && added) this.confirm(`${added} added`);
  }

  announce(text: string): void {
    // A live region reads changes: the same text twice must still be a change.
    this.announcement = this.announcement === text ? `${text}\u00a0` : text;
  }

  confirm(text: string, ms = 6000): void {
    this.confirmation = text;
    this.announce(text);
    clearTimeout(this.#confirmationTimer);
    this.#confirmationTimer = setTimeout(() => (this.confirmation = null), ms);
  }
}

export const app = new AppController();
