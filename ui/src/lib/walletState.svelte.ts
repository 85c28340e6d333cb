// The shared wallet state: the list of wallets, the active one and the lock flag.
import { INVALID_ADDRESS, isCanonicalAddress } from "./address";
import { systemClock, type Clock } from "./clock";
import {
  WALLET_STATE_KEY,
  parseStoredState,
  storedState,
  type PersistedWalletState,
} from "./persisted";
import { storageGet, storageRemove, storageSet } from "./storage";
import {
  HARDWARE_PREFIX,
  activeAfter,
  isKeyless,
  mergeVaultWallets,
  splitHardwareWallets,
  unusedName,
  walletWatching,
  watchOnlyEntry,
  type Wallet,
} from "./wallet";
import { ok, type Result } from "../core/result";
import { wipeVault } from "./walletService";

const ACTIVITY_SAVE_INTERVAL_MS = 10_000;
const DEFAULT_WATCH_NAME = "Watch-Only Wallet";

export class WalletState {
  wallets = $state<Wallet[]>([]);
  activeWallet = $state<Wallet | null>(null);
  isLocked = $state(true);
  isCreatingAdditionalWallet = $state(false);
  lastActivityTime = $state(0);
  isAuthenticated = $state(false);
  isLoading = $state(false);
  error = $state<string | null>(null);

  #lastActivitySave = -Infinity;
  // Stored entries this version cannot read as wallets: kept only to be saved back unchanged.
  #unreadableWallets: unknown[] = [];

  constructor(private clock: Clock = systemClock) {
    this.lastActivityTime = clock.now();
  }

  selectWallet(id: string): void {
    const index = this.wallets.findIndex((w) => w.id === id);
    if (index < 0) return;
    this.wallets[index]!.lastUsed = this.clock.now();
    this.activeWallet = this.wallets[index]!;
  }

  setWallets(list: Wallet[]): void {
    this.wallets = list;
    this.activeWallet = activeAfter(list, this.activeWallet?.id);
  }

  async renameWallet(id: string, name: string): Promise<void> {
    const wallet = this.wallets.find((w) => w.id === id);
    if (!wallet) return;
    wallet.name = name;
    if (this.activeWallet?.id === id) this.activeWallet = wallet;
    await this.saveToStorage();
  }

  async deleteWallet(id: string): Promise<void> {
    const wasActive = this.activeWallet?.id === id;
    this.wallets = this.wallets.filter((w) => w.id !== id);
    if (wasActive) this.activeWallet = this.wallets[0] ?? null;
    await this.saveToStorage();
  }

  /** The default name is numbered when taken ("Watch-Only Wallet 2"); a chosen name must be free. */
  async importWatchOnlyAddress(
    address: string,
    name = DEFAULT_WATCH_NAME,
  ): Promise<Wallet> {
    if (!isCanonicalAddress(address)) throw new Error(INVALID_ADDRESS);
    const existing = walletWatching(this.wallets, address);
    if (existing) {
      this.selectWallet(existing.id);
      await this.saveToStorage();
      return existing;
    }
    const taken = new Set(this.wallets.map((w) => w.name));
    const chosen = name === DEFAULT_WATCH_NAME ? unusedName(name, taken) : name;
    const entry = watchOnlyEntry(
      this.wallets,
      address,
      chosen,
      this.clock.now(),
    );
    this.wallets.push(entry);
    this.selectWallet(entry.id);
    await this.saveToStorage();
    return entry;
  }

  async upsertHardwareWallet(
    address: string,
    name: string,
    details: Record<string, unknown>,
    select: boolean,
  ): Promise<void> {
    const id = HARDWARE_PREFIX + address;
    const now = this.clock.now();
    const found = this.wallets.find((w) => w.id === id);
    if (found) {
      found.name = name;
      found.hardware = details;
    } else {
      this.wallets.push({
        id,
        name,
        addresses: [address],
        currentAddressIndex: 0,
        balance: 0,
        watchOnly: true,
        hardware: details,
        createdAt: now,
        lastUsed: now,
      });
    }
    if (select) this.selectWallet(id);
    await this.saveToStorage();
  }

  /** Replaces the vault's part of the list after an unlock or at start-up, then saves. */
  async mergeVault(vaultWallets: Wallet[]): Promise<void> {
    this.setWallets(
      mergeVaultWallets($state.snapshot(this.wallets), vaultWallets),
    );
    this.unlock();
    await this.saveToStorage();
  }

  /** Wallets shown while locked: only those that need no vault. */
  get visibleWallets(): Wallet[] {
    return this.isLocked ? this.wallets.filter(isKeyless) : this.wallets;
  }

  lock(): void {
    this.isLocked = true;
  }

  unlock(): void {
    this.isLocked = false;
  }

  updateLastActivity(): void {
    this.lastActivityTime = this.clock.now();
  }

  /** Records user input; the state is written at most once every ten seconds for it. */
  noteActivity(): void {
    this.updateLastActivity();
    const now = this.clock.now();
    if (now - this.#lastActivitySave < ACTIVITY_SAVE_INTERVAL_MS) return;
    this.#lastActivitySave = now;
    this.saveToStorage().catch((error) =>
      console.error("[WalletState] Unable to save activity:", error),
    );
  }

  checkAutoLock(minutes: number): boolean {
    if (minutes === 0) return false;
    const idle = this.clock.now() - this.lastActivityTime;
    if (idle <= minutes * 60_000 || this.isLocked) return false;
    console.log("Auto-locking wallet due to inactivity");
    this.lock();
    return true;
  }

  async loadFromStorage(): Promise<void> {
    const stored = parseStoredState(await storageGet(WALLET_STATE_KEY));
    const wallets = splitHardwareWallets(stored.wallets);
    this.#unreadableWallets = stored.unreadableWallets ?? [];
    this.wallets = wallets;
    this.activeWallet = activeAfter(wallets, stored.activeWallet?.id);
    this.lastActivityTime = stored.lastActivityTime;
    this.isLocked = true;
  }

  async saveToStorage(): Promise<void> {
    const value: PersistedWalletState = {
      wallets: $state.snapshot(this.wallets),
      activeWallet: $state.snapshot(this.activeWallet),
      lastActivityTime: this.lastActivityTime,
      unreadableWallets: this.#unreadableWallets,
    };
    await storageSet(WALLET_STATE_KEY, storedState(value));
  }

  async clearAllData(
    reload: () => void = () => location.reload(),
  ): Promise<Result<void>> {
    const wiped = await wipeVault();
    if (!wiped.ok) return wiped;
    await storageRemove(WALLET_STATE_KEY);
    localStorage.clear();
    this.#unreadableWallets = [];
    this.wallets = [];
    this.activeWallet = null;
    this.isLocked = true;
    reload();
    return ok(undefined);
  }
}

export const walletState = new WalletState();
