// The vault operations the screens use, each answering a plain result object.
import { sendVaultMessage, type VaultMessage } from "./vault";
import { summaryToWallet, type Wallet, type WalletSummary } from "./wallet";

export interface Outcome<T = undefined> {
  success: boolean;
  data?: T;
  error?: string;
}

async function ask<T>(message: VaultMessage): Promise<Outcome<T>> {
  const reply = await sendVaultMessage<T>(message);
  if (reply.success) return { success: true, data: reply.data as T };
  return { success: false, error: reply.error || "Vault operation failed" };
}

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
}

export async function getVaultStatus(): Promise<VaultStatus> {
  const reply = await ask<VaultStatus>({ type: "vault:status" });
  if (!reply.success || !reply.data)
    throw new Error(reply.error || "Unable to read vault status");
  return { exists: !!reply.data.exists, unlocked: !!reply.data.unlocked };
}

export async function createVault(password: string): Promise<Outcome> {
  const reply = await ask<undefined>({ type: "vault:newVault", password });
  if (!reply.success) console.error("Failed to create vault:", reply.error);
  return reply;
}

const toWallets = (summaries: WalletSummary[] | undefined) =>
  (summaries ?? []).map((s) => summaryToWallet(s, Date.now()));

export async function unlockVaultWithPassword(
  password: string,
): Promise<{ success: boolean; wallets: Wallet[]; error?: string }> {
  const reply = await ask<{ wallets: WalletSummary[] }>({
    type: "vault:unlock",
    password,
  });
  return {
    success: reply.success,
    wallets: toWallets(reply.data?.wallets),
    error: reply.error,
  };
}

export async function lockVaultSession(): Promise<boolean> {
  return (await ask({ type: "vault:lock" })).success;
}

export async function verifyPassword(password: string): Promise<boolean> {
  const reply = await ask<{ matches: boolean }>({
    type: "vault:checkPassword",
    password,
  });
  return reply.success && reply.data?.matches === true;
}

export async function generateMnemonic(): Promise<{
  success: boolean;
  mnemonic?: string[];
  error?: string;
}> {
  const reply = await ask<{ mnemonic: string[] }>({
    type: "vault:generateKey",
  });
  return {
    success: reply.success,
    mnemonic: reply.data?.mnemonic,
    error: reply.error,
  };
}

export async function validateKey(key: string): Promise<Outcome<string>> {
  const reply = await ask<{ address: string }>({
    type: "vault:validateKey",
    key,
  });
  return {
    success: reply.success,
    data: reply.data?.address,
    error: reply.error,
  };
}

type WalletOutcome = { success: boolean; wallet?: Wallet; error?: string };

async function walletReply(message: VaultMessage): Promise<WalletOutcome> {
  const reply = await ask<{ wallet: WalletSummary }>(message);
  const summary = reply.data?.wallet;
  return {
    success: reply.success,
    wallet: summary ? summaryToWallet(summary, Date.now()) : undefined,
    error: reply.error,
  };
}

export function importWalletToVault(
  nickname: string,
  key: string,
): Promise<WalletOutcome> {
  return walletReply({ type: "vault:importWallet", nickname, key });
}

export function renameWalletInVault(
  oldNickname: string,
  newNickname: string,
): Promise<WalletOutcome> {
  return walletReply({ type: "vault:renameWallet", oldNickname, newNickname });
}

export async function deleteWalletFromVault(
  nickname: string,
): Promise<Outcome> {
  const reply = await ask({ type: "vault:deleteWallet", nickname });
  return { success: reply.success, error: reply.error };
}

export async function getWalletsFromVault(): Promise<{
  success: boolean;
  wallets: Wallet[];
  error?: string;
}> {
  const reply = await ask<{ wallets: WalletSummary[] }>({
    type: "vault:getWallets",
  });
  return {
    success: reply.success,
    wallets: toWallets(reply.data?.wallets),
    error: reply.error,
  };
}

export async function exportWalletFromVault(
  nickname: string,
): Promise<Outcome<Record<string, unknown>>> {
  const reply = await ask<{ wallet: Record<string, unknown> }>({
    type: "vault:exportWallet",
    nickname,
  });
  return {
    success: reply.success,
    data: reply.data?.wallet,
    error: reply.error,
  };
}

export async function getPubkey(
  nickname: string,
): Promise<Outcome<WalletSummary>> {
  const reply = await ask<{ wallet: WalletSummary }>({
    type: "vault:getPubkey",
    nickname,
  });
  return {
    success: reply.success,
    data: reply.data?.wallet,
    error: reply.error,
  };
}

export const wipeVault = () => ask({ type: "vault:wipe" });
export const showLogs = () =>
  ask<{ logs: unknown[] }>({ type: "vault:showLogs" });
