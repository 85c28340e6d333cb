// The stored form of the wallet list: secrets never leave memory, bytes travel as number lists.
import { sortPending } from "../chain/pendingEntry";
import type { Wallet } from "./wallet";

export const WALLET_STATE_KEY = "walletState";
const SECRET_FIELDS = new Set(["seedPhrase", "privateKey"]);

export interface PersistedWalletState {
  wallets: Wallet[];
  activeWallet: Wallet | null;
  lastActivityTime: number;
  /** Entries of the stored list that are not wallets this version can read, exactly as stored:
   *  not shown, but written back so that a save never drops them from the file. */
  unreadableWallets?: unknown[];
}

/** A deep copy for saving: secret fields dropped at every depth, `blob` bytes as `blobArray`. */
export function toStored(value: unknown): unknown {
  if (value instanceof Uint8Array) return Array.from(value);
  if (Array.isArray(value)) return value.map(toStored);
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) {
    if (SECRET_FIELDS.has(key) || field === undefined) continue;
    if (key === "blob" && field instanceof Uint8Array)
      out.blobArray = Array.from(field);
    else out[key] = toStored(field);
  }
  return out;
}

/** The inverse of `toStored` for bytes: every `blobArray` list becomes a `blob` again. */
export function fromStored(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(fromStored);
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const [key, field] of Object.entries(value)) {
    if (SECRET_FIELDS.has(key)) continue;
    if (key === "blobArray" && Array.isArray(field))
      out.blob = Uint8Array.from(field as number[]);
    else out[key] = fromStored(field);
  }
  return out;
}

export function parseStoredState(raw: unknown): PersistedWalletState {
  const stored = raw as Partial<Record<keyof PersistedWalletState, unknown>>;
  const value = fromStored(raw) as typeof stored | null;
  const list = Array.isArray(stored?.wallets) ? stored.wallets : [];
  const read = Array.isArray(value?.wallets)
    ? value.wallets.map((w, i) => readWallet(w, list[i]))
    : [];
  const active = readWallet(value?.activeWallet, stored?.activeWallet)[0];
  const last = value?.lastActivityTime;
  return {
    wallets: read.flat(),
    activeWallet: active ?? null,
    lastActivityTime: typeof last === "number" ? last : Date.now(),
    unreadableWallets: list.filter((_, i) => read[i]?.length === 0),
  };
}

/** The stored form of the state: each wallet's unrecognised pending entries go back into its
 *  list, after the ones that were read, exactly as they came from the file. */
export function storedState(value: PersistedWalletState): unknown {
  const { unreadableWallets = [], ...state } = value;
  return toStored({
    ...state,
    wallets: [...state.wallets.map(storedWallet), ...unreadableWallets],
    activeWallet: state.activeWallet && storedWallet(state.activeWallet),
  });
}

function storedWallet(wallet: Wallet): Record<string, unknown> {
  const { unrecognisedPending, ...rest } = wallet;
  if (!unrecognisedPending?.length) return rest;
  const pending: unknown[] = [
    ...(rest.pendingTransactions ?? []),
    ...unrecognisedPending,
  ];
  return { ...rest, pendingTransactions: pending };
}

/** The wallet, when the value is one, with its pending entries checked. */
function readWallet(value: unknown, raw: unknown): Wallet[] {
  if (!isWalletShape(value)) return [];
  const rawPending = (raw as { pendingTransactions?: unknown } | undefined)
    ?.pendingTransactions;
  const { entries, unrecognised } = sortPending(
    value.pendingTransactions,
    rawPending,
  );
  const wallet: Wallet = { ...value };
  delete wallet.pendingTransactions;
  delete wallet.unrecognisedPending;
  if (value.pendingTransactions !== undefined)
    wallet.pendingTransactions = entries;
  if (unrecognised.length > 0) wallet.unrecognisedPending = unrecognised;
  return [wallet];
}

function isWalletShape(value: unknown): value is Wallet {
  const w = value as Wallet | null;
  return (
    typeof w === "object" &&
    w !== null &&
    typeof w.id === "string" &&
    typeof w.name === "string" &&
    Array.isArray(w.addresses) &&
    w.addresses.every((a) => typeof a === "string")
  );
}
