// The vault operations of the secret core. Payloads are JSON texts; a failure throws an Error
// carrying the core's message. Secret arguments (passwords, key texts, values to seal) may be a
// string or a Uint8Array: the core copies them into wiping memory and wipes its own temporary
// bytes; a caller that passes an array wipes it afterwards.
export type SecretArg = string | Uint8Array;

export interface VaultWasm {
  buildVault(password: SecretArg): string;
  unlockVault(password: SecretArg, record: string): string;
  checkPassword(password: SecretArg, record: string, vaultKey: number): string;
  lockVault(record: string, vaultKey: number): string;
  getWallets(record: string, vaultKey: number): string;
  getPubkey(record: string, vaultKey: number, nickname: string): string;
  exportWallet(record: string, vaultKey: number, nickname: string): string;
  importWallet(
    record: string,
    vaultKey: number,
    nickname: string,
    key: SecretArg,
  ): string;
  renameWallet(
    record: string,
    vaultKey: number,
    from: string,
    to: string,
  ): string;
  deleteWallet(record: string, vaultKey: number, nickname: string): string;
  freeVaultKey(vaultKey: number): void;
  /** The Keyproof V1 login signature by the wallet's own key, which never leaves the core. */
  signKeyproofV1(
    record: string,
    vaultKey: number,
    nickname: string,
    address: string,
    message: string,
  ): string;
  sealSecret(vaultKey: number, context: string, value: SecretArg): string;
  openSecret(vaultKey: number, context: string, envelope: string): string;
  generateKey(): string;
  validateWalletKey(key: SecretArg): string;
}
