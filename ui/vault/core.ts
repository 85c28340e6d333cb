// The vault core (WebAssembly) as the engine sees it. The module answers JSON texts and throws
// an Error carrying the core's message; this layer parses the texts and nothing else.
import { importWasmModule } from "../src/wasm/loader";
export interface VaultWasm {
  buildVault(password: string): string;
  unlockVault(password: string, record: string): string;
  checkPassword(password: string, record: string, vaultKey: number): string;
  lockVault(record: string, vaultKey: number): string;
  getWallets(record: string, vaultKey: number): string;
  getPubkey(record: string, vaultKey: number, nickname: string): string;
  exportWallet(record: string, vaultKey: number, nickname: string): string;
  importWallet(
    record: string,
    vaultKey: number,
    nickname: string,
    key: string,
  ): string;
  renameWallet(
    record: string,
    vaultKey: number,
    from: string,
    to: string,
  ): string;
  deleteWallet(record: string, vaultKey: number, nickname: string): string;
  freeVaultKey(vaultKey: number): string;
  sealSecret(vaultKey: number, context: string, value: string): string;
  openSecret(vaultKey: number, context: string, envelope: string): string;
  generateKey(): string;
  validateWalletKey(key: string): string;
}

/** Loads one of the program's WebAssembly modules from /assets/wasm/ in the web view. */
export function loadWebModule<T>(name: string): Promise<T> {
  return importWasmModule<T>(`${name}.mjs`);
}

/** Parses a core answer; a text that is not JSON counts as a malformed answer (undefined). */
export function parseAnswer(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
