// The stored form of the wallet list: secrets never leave memory, bytes travel as number lists.
import type { Wallet } from "./wallet";

export const WALLET_STATE_KEY = "walletState";
const SECRET_FIELDS = new Set(["seedPhrase", "privateKey"]);

export interface PersistedWalletState {
  wallets: Wallet[];
  activeWallet: Wallet | null;
  lastActivityTime: number;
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
  const value = fromStored(raw) as Partial<PersistedWalletState> | null;
  const wallets = Array.isArray(value?.wallets)
    ? value.wallets.filter(isWalletShape)
    : [];
  const active =
    value?.activeWallet && isWalletShape(value.activeWallet)
      ? value.activeWallet
      : null;
  const last = value?.lastActivityTime;
  return {
    wallets,
    activeWallet: active,
    lastActivityTime: typeof last === "number" ? last : Date.now(),
  };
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
