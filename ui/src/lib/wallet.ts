// The wallet entries every screen reads, and the pure rules that keep the list consistent.
import type { PendingTransaction } from "../chain/pending";
import type { WalletSummary } from "../vault/shapes";

export type { WalletSummary };

export interface Wallet {
  id: string;
  name: string;
  addresses: string[];
  currentAddressIndex: number;
  masterPublicKey?: string;
  balance: number;
  watchOnly?: boolean;
  hardware?: Record<string, unknown>;
  notes?: unknown[];
  transactions?: unknown[];
  pendingTransactions?: PendingTransaction[];
  /** Stored pending entries that did not read as payments, kept to be saved back as they were. */
  unrecognisedPending?: unknown[];
  cachedData?: Record<string, unknown>;
  createdAt: number;
  lastUsed: number;
  [field: string]: unknown;
}

export const MAX_WALLET_NAME = 20;
export const NAME_TAKEN = "A wallet with this name already exists";
export const VAULT_PREFIX = "vault-";
export const HARDWARE_PREFIX = "hardware-";

export function summaryToWallet(summary: WalletSummary, now: number): Wallet {
  const wallet: Wallet = {
    id: VAULT_PREFIX + summary.nickname,
    name: summary.nickname,
    addresses: [summary.publicKey],
    currentAddressIndex: 0,
    balance: 0,
    createdAt: now,
    lastUsed: now,
  };
  if (summary.extendedPublicKey)
    wallet.masterPublicKey = summary.extendedPublicKey;
  return wallet;
}

export function isVaultWallet(wallet: Wallet): boolean {
  return wallet.id.startsWith(VAULT_PREFIX);
}

/** Watch-only addresses and device accounts: usable without the vault. */
export function isKeyless(wallet: Wallet): boolean {
  return wallet.watchOnly === true || wallet.hardware !== undefined;
}

export function walletKind(wallet: Wallet): string {
  if (wallet.hardware !== undefined || wallet.id.startsWith(HARDWARE_PREFIX))
    return "Hardware";
  if (wallet.watchOnly) return "Watch only";
  return "Nockchain";
}

export function findWalletByNickname(
  wallets: Wallet[],
  nickname: string,
): Wallet | undefined {
  return wallets.find(
    (w) => w.name === nickname || w.id === VAULT_PREFIX + nickname,
  );
}

export function getVaultNickname(wallet: Wallet): string {
  return wallet.id.startsWith(VAULT_PREFIX)
    ? wallet.id.slice(VAULT_PREFIX.length)
    : wallet.name;
}

/** "My Wallet" for the first wallet, then "My Wallet {n}" from the count of names onwards. */
export function defaultWalletName(names: readonly string[]): string {
  const taken = new Set(names);
  if (names.length === 0) return "My Wallet";
  let n = names.length + 1;
  while (taken.has(`My Wallet ${n}`)) n++;
  return `My Wallet ${n}`;
}

/** The first of "Wallet", "Wallet 2", "Wallet 3", ... that no wallet is named yet. */
export function freeWatchName(names: readonly string[]): string {
  const taken = new Set(names);
  if (!taken.has("Wallet")) return "Wallet";
  let n = 2;
  while (taken.has(`Wallet ${n}`)) n++;
  return `Wallet ${n}`;
}

/** `name`, or "{name} 2", "{name} 3", ... (each cut to the name limit) when another wallet has it. */
export function unusedName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(name)) return name;
  for (let n = 2; ; n++) {
    const suffix = ` ${n}`;
    const candidate = name.slice(0, MAX_WALLET_NAME - suffix.length) + suffix;
    if (!taken.has(candidate)) return candidate;
  }
}

/**
 * Joins the vault's wallets with the stored list: a stored software entry matching a vault wallet
 * (by id, name or first address) keeps its fetched data and takes the vault's identity; keyless
 * entries that collide with no vault wallet stay, renamed when a vault wallet has their name;
 * every other stored entry is gone from the vault. Keyless entries never match: a watch-only
 * address that shares a name with a vault wallet is a different wallet.
 */
export function mergeVaultWallets(stored: Wallet[], vault: Wallet[]): Wallet[] {
  const software = stored.filter((s) => !isKeyless(s));
  const merged = vault.map((fromVault) => {
    const match = software.find(
      (s) =>
        s.id === fromVault.id ||
        s.name === fromVault.name ||
        (s.addresses[0] !== undefined &&
          s.addresses[0] === fromVault.addresses[0]),
    );
    if (!match) return fromVault;
    const kept: Wallet = {
      ...match,
      id: fromVault.id,
      name: fromVault.name,
      addresses: [...fromVault.addresses],
    };
    if (fromVault.masterPublicKey !== undefined)
      kept.masterPublicKey = fromVault.masterPublicKey;
    else delete kept.masterPublicKey;
    return kept;
  });
  const vaultIds = new Set(vault.map((w) => w.id));
  const vaultAddresses = new Set(vault.flatMap((w) => w.addresses));
  const taken = new Set(merged.map((w) => w.name));
  const keyless = stored
    .filter(
      (s) =>
        isKeyless(s) &&
        !vaultIds.has(s.id) &&
        !s.addresses.some((a) => vaultAddresses.has(a)),
    )
    .map((s) => {
      const name = unusedName(s.name, taken);
      taken.add(name);
      return name === s.name ? s : { ...s, name };
    });
  return [...merged, ...keyless];
}

/**
 * A device account stored with several addresses becomes one entry per distinct address: the
 * entry keeps its current address and each other one becomes its own account named
 * "{name} · {n}"; pending transactions follow the address that sent them, and stored entries
 * that could not be read stay with the current address.
 */
export function splitHardwareWallets(wallets: Wallet[]): Wallet[] {
  return wallets.flatMap((wallet) => {
    const distinct = [...new Set(wallet.addresses)];
    if (wallet.hardware === undefined || distinct.length <= 1) return [wallet];
    const current =
      wallet.addresses[wallet.currentAddressIndex] ?? distinct[0]!;
    const pending = wallet.pendingTransactions ?? [];
    const sender = (tx: PendingTransaction) =>
      "from" in tx && typeof tx.from === "string" ? tx.from : current;
    const sentFrom = (address: string) =>
      pending.filter((tx) => sender(tx) === address);
    const entries: Wallet[] = [];
    distinct.forEach((address, position) => {
      const isCurrent = address === current;
      const entry: Wallet = {
        ...wallet,
        addresses: [address],
        currentAddressIndex: 0,
        pendingTransactions: sentFrom(address),
      };
      if (!isCurrent) {
        entry.id = HARDWARE_PREFIX + address;
        entry.name = `${wallet.name} · ${position + 1}`;
        entry.watchOnly = true;
        entry.balance = 0;
        delete entry.notes;
        delete entry.transactions;
        delete entry.cachedData;
        delete entry.unrecognisedPending;
      }
      entries.push(entry);
    });
    return entries;
  });
}

/** The watch-only entry for an address; fails when another wallet has the name. */
export function watchOnlyEntry(
  wallets: Wallet[],
  address: string,
  name: string,
  now: number,
): Wallet {
  const names = wallets.map((w) => w.name);
  const chosen = (name.trim() || freeWatchName(names)).slice(
    0,
    MAX_WALLET_NAME,
  );
  if (names.includes(chosen)) throw new Error(NAME_TAKEN);
  return {
    id: `wallet-${now}`,
    name: chosen,
    addresses: [address],
    currentAddressIndex: 0,
    balance: 0,
    watchOnly: true,
    createdAt: now,
    lastUsed: now,
  };
}

export function walletWatching(
  wallets: Wallet[],
  address: string,
): Wallet | undefined {
  return wallets.find((w) => w.addresses[0] === address);
}

export function activeAfter(
  wallets: Wallet[],
  activeId: string | undefined,
): Wallet | null {
  return wallets.find((w) => w.id === activeId) ?? wallets[0] ?? null;
}
