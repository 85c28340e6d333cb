// The vault operations the screens use, built on the vault client: every one answers a Result.
import { err, mapResult, ok, type Result } from "../core/result";
import { vaultClient as vault } from "./vault";
import { summaryToWallet, type Wallet, type WalletSummary } from "./wallet";

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
}

const toWallets = (summaries: WalletSummary[] | undefined) =>
  (summaries ?? []).map((s) => summaryToWallet(s, Date.now()));

export async function getVaultStatus(): Promise<Result<VaultStatus>> {
  const reply = await vault.vaultStatus();
  if (!reply.ok) return err(reply.error || "Unable to read vault status");
  return ok({
    exists: !!reply.value?.exists,
    unlocked: !!reply.value?.unlocked,
  });
}

export async function createVault(password: string): Promise<Result<void>> {
  const reply = await vault.newVault(password);
  if (!reply.ok) console.error("Failed to create vault:", reply.error);
  return reply;
}

export async function unlockVaultWithPassword(
  password: string,
): Promise<Result<Wallet[]>> {
  return mapResult(await vault.unlockVault(password), toWallets);
}

export const lockVaultSession = (): Promise<Result<void>> => vault.lockVault();

/** Whether the password opens the vault; any failure counts as no. */
export async function verifyPassword(password: string): Promise<boolean> {
  const reply = await vault.checkPassword(password);
  return reply.ok && reply.value === true;
}

export const INCORRECT_PASSWORD = "Incorrect password";

/** Re-wraps the vault key under `next`; a wrong `current` answers "Incorrect password". */
export async function changeVaultPassword(
  current: string,
  next: string,
): Promise<Result<void>> {
  const reply = await vault.changePassword(current, next);
  if (reply.ok) return reply;
  return err(
    reply.error === "failed to unwrap VMK" ? INCORRECT_PASSWORD : reply.error,
  );
}

export const generateMnemonic = (): Promise<Result<string[]>> =>
  vault.generateKey();

export const validateKey = (key: string): Promise<Result<string>> =>
  vault.validateWalletKey(key);

const toWallet = (summary: WalletSummary) =>
  summaryToWallet(summary, Date.now());

export async function importWalletToVault(
  nickname: string,
  key: string,
): Promise<Result<Wallet>> {
  return mapResult(await vault.importWallet(nickname, key), toWallet);
}

export async function renameWalletInVault(
  oldNickname: string,
  newNickname: string,
): Promise<Result<Wallet>> {
  return mapResult(
    await vault.renameWallet(oldNickname, newNickname),
    toWallet,
  );
}

export async function deleteWalletFromVault(
  nickname: string,
): Promise<Result<void>> {
  return mapResult(await vault.deleteWallet(nickname), () => undefined);
}

export async function getWalletsFromVault(): Promise<Result<Wallet[]>> {
  return mapResult(await vault.getWallets(), toWallets);
}

export const exportWalletFromVault = (nickname: string) =>
  vault.exportWallet(nickname);

export const getPubkey = (nickname: string) => vault.getPubkey(nickname);

export const wipeVault = (): Promise<Result<void>> => vault.wipeVault();

export const showLogs = () => vault.showLogs();
