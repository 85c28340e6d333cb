// The shapes that cross the vault engine's boundary: messages in, reply envelopes out, and the
// records the vault core hands back.

export interface VaultLogEntry {
  timestamp: number;
  operation: string;
}

/** The encrypted vault record as stored under `morvex_vault_v1` (an opaque JSON object). */
export interface VaultRecord {
  kdf: {
    kdfType: string;
    salt: string;
    m: number;
    t: number;
    p: number;
  };
  wrappedVmk: { nonce: string; ct: string; tag: string };
  log: VaultLogEntry[];
  data: string;
}

export interface WalletSummary {
  nickname: string;
  publicKey: string;
  extendedPublicKey?: string | null;
}

/** The full key record of one software wallet, secrets included. */
export interface Wallet {
  publicKey: string;
  privateKey: string;
  extendedPublicKey?: string | null;
  extendedPrivateKey?: string | null;
  chainCode: number[];
  parentFingerprint: number[];
  depth?: number;
  index?: number;
  version?: number;
  seedphrase?: string[] | null;
}

export type VaultMessage = { type: string } & Record<string, unknown>;

export interface VaultReply<T = unknown> {
  success: boolean;
  data?: T;
  error?: string;
}

/** Key of the vault record in the wallet file. */
export const VAULT_STORAGE_KEY = "morvex_vault_v1";
