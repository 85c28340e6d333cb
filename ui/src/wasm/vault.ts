// The vault operations of the secret core. Like every export, each answers a Result (the
// module's one envelope) and never throws; payloads are JSON texts and a failure carries the
// core's message. Secret arguments (passwords, key texts, values to seal) may be a
// string or a Uint8Array: the core copies them into wiping memory and wipes its own temporary
// bytes; a caller that passes an array wipes it afterwards.
import type { Result } from "../core/result";

export type SecretArg = string | Uint8Array;

export interface VaultWasm {
  buildVault(password: SecretArg): Result<string>;
  unlockVault(password: SecretArg, record: string): Result<string>;
  checkPassword(
    password: SecretArg,
    record: string,
    vaultKey: number,
  ): Result<string>;
  changePassword(
    oldPassword: SecretArg,
    newPassword: SecretArg,
    record: string,
    vaultKey: number,
  ): Result<string>;
  lockVault(record: string, vaultKey: number): Result<string>;
  getWallets(record: string, vaultKey: number): Result<string>;
  getPubkey(record: string, vaultKey: number, nickname: string): Result<string>;
  exportWallet(
    record: string,
    vaultKey: number,
    nickname: string,
  ): Result<string>;
  importWallet(
    record: string,
    vaultKey: number,
    nickname: string,
    key: SecretArg,
  ): Result<string>;
  renameWallet(
    record: string,
    vaultKey: number,
    from: string,
    to: string,
  ): Result<string>;
  deleteWallet(
    record: string,
    vaultKey: number,
    nickname: string,
  ): Result<string>;
  freeVaultKey(vaultKey: number): Result<undefined>;
  /** The Keyproof V1 login signature by the wallet's own key, which never leaves the core. */
  signKeyproofV1(
    record: string,
    vaultKey: number,
    nickname: string,
    address: string,
    message: string,
  ): Result<string>;
  sealSecret(
    vaultKey: number,
    context: string,
    value: SecretArg,
  ): Result<string>;
  openSecret(
    vaultKey: number,
    context: string,
    envelope: string,
  ): Result<string>;
  generateKey(): Result<string>;
  validateWalletKey(key: SecretArg): Result<string>;
}
