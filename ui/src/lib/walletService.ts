// The vault operations the screens use, built on the engine's vault service.
import { vaultService as vault } from "./vault";
import { summaryToWallet, type Wallet, type WalletSummary } from "./wallet";

export interface Outcome<T = undefined> {
  success: boolean;
  data?: T;
  error?: string;
}

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
}

type Reply<T> = { success: true; data: T } | { success: false; error: string };

const outcome = <T>(reply: Reply<T>): Outcome<T> =>
  reply.success
    ? { success: true, data: reply.data }
    : { success: false, error: reply.error };

const toWallets = (summaries: WalletSummary[] | undefined) =>
  (summaries ?? []).map((s) => summaryToWallet(s, Date.now()));

export async function getVaultStatus(): Promise<VaultStatus> {
  const reply = await vault.vaultStatus();
  if (!reply.success)
    throw new Error(reply.error || "Unable to read vault status");
  return { exists: !!reply.data.exists, unlocked: !!reply.data.unlocked };
}

export async function createVault(password: string): Promise<Outcome> {
  const reply = await vault.newVault(password);
  if (!reply.success) console.error("Failed to create vault:", reply.error);
  return {
    success: reply.success,
    error: reply.success ? undefined : reply.error,
  };
}

export async function unlockVaultWithPassword(
  password: string,
): Promise<{ success: boolean; wallets: Wallet[]; error?: string }> {
  const reply = await vault.unlockVault(password);
  if (!reply.success)
    return { success: false, wallets: [], error: reply.error };
  return { success: true, wallets: toWallets(reply.data) };
}

export async function lockVaultSession(): Promise<boolean> {
  return (await vault.lockVault()).success;
}

export async function verifyPassword(password: string): Promise<boolean> {
  const reply = await vault.checkPassword(password);
  return reply.success && reply.data === true;
}

export async function generateMnemonic(): Promise<{
  success: boolean;
  mnemonic?: string[];
  error?: string;
}> {
  const reply = await vault.generateKey();
  return reply.success
    ? { success: true, mnemonic: reply.data }
    : { success: false, error: reply.error };
}

export async function validateKey(key: string): Promise<Outcome<string>> {
  return outcome(await vault.validateWalletKey(key));
}

type WalletOutcome = { success: boolean; wallet?: Wallet; error?: string };

function walletOutcome(reply: Reply<WalletSummary>): WalletOutcome {
  return reply.success
    ? { success: true, wallet: summaryToWallet(reply.data, Date.now()) }
    : { success: false, error: reply.error };
}

export async function importWalletToVault(
  nickname: string,
  key: string,
): Promise<WalletOutcome> {
  return walletOutcome(await vault.importWallet(nickname, key));
}

export async function renameWalletInVault(
  oldNickname: string,
  newNickname: string,
): Promise<WalletOutcome> {
  return walletOutcome(await vault.renameWallet(oldNickname, newNickname));
}

export async function deleteWalletFromVault(
  nickname: string,
): Promise<Outcome> {
  const reply = await vault.deleteWallet(nickname);
  return {
    success: reply.success,
    error: reply.success ? undefined : reply.error,
  };
}

export async function getWalletsFromVault(): Promise<{
  success: boolean;
  wallets: Wallet[];
  error?: string;
}> {
  const reply = await vault.getWallets();
  if (!reply.success)
    return { success: false, wallets: [], error: reply.error };
  return { success: true, wallets: toWallets(reply.data) };
}

export async function exportWalletFromVault(nickname: string) {
  return outcome(await vault.exportWallet(nickname));
}

export async function getPubkey(nickname: string) {
  return outcome(await vault.getPubkey(nickname));
}

export async function wipeVault(): Promise<Outcome> {
  const reply = await vault.wipeVault();
  return {
    success: reply.success,
    error: reply.success ? undefined : reply.error,
  };
}

export async function showLogs() {
  return outcome(await vault.showLogs());
}
