// The vault client the screens call: checks its arguments, sends one message, turns an error
// reply into a thrown Error and returns the useful part of the reply.
import { handleVaultMessage } from "./app";
import type { VaultMessage, VaultReply, Wallet, WalletSummary } from "./types";

export type Send = (message: VaultMessage) => Promise<VaultReply>;

let send: Send = handleVaultMessage;

/** Binds the client to another engine (tests); the running interface uses the app's. */
export function bindVaultClient(next: Send): void {
  send = next;
}

async function request(
  type: string,
  fields: Record<string, unknown> = {},
): Promise<unknown> {
  const reply = await send({ type: `vault:${type}`, ...fields });
  if (!reply?.success)
    throw new Error(reply?.error || "Vault operation failed");
  return reply.data;
}

async function part<T>(
  type: string,
  name: string,
  fields: Record<string, unknown> = {},
): Promise<T> {
  const data = (await request(type, fields)) as
    Record<string, unknown> | undefined;
  return data?.[name] as T;
}

function text(value: unknown, missing: string): string {
  if (typeof value !== "string" || value.length === 0) throw new Error(missing);
  return value;
}
const password = (value: unknown) => text(value, "localPassword missing");
const nickname = (value: unknown) => text(value, "nickname missing");

function jam(value: unknown): string {
  if (typeof value !== "string" || value.trim().length === 0)
    throw new Error("base64Jam missing");
  return value;
}

function transfer(notes: unknown, recipients: unknown) {
  if (!Array.isArray(notes)) throw new Error("notes must be an array");
  if (!Array.isArray(recipients) || recipients.length === 0)
    throw new Error("recipients must include at least one destination");
}

export const vaultStatus = async () =>
  request("status") as Promise<{ exists: boolean; unlocked: boolean }>;

export async function newVault(localPassword: string): Promise<void> {
  await request("newVault", { password: password(localPassword) });
}

export const unlockVault = async (localPassword: string) =>
  part<WalletSummary[]>("unlock", "wallets", {
    password: password(localPassword),
  });

export async function lockVault(): Promise<void> {
  await request("lock");
}

export async function wipeVault(): Promise<void> {
  await request("wipe");
}

export const checkPassword = async (localPassword: string) =>
  part<boolean>("checkPassword", "matches", {
    password: password(localPassword),
  });

export const showLogs = async () =>
  part<{ timestamp: number; operation: string }[]>("showLogs", "logs");

export const generateKey = async () =>
  part<string[]>("generateKey", "mnemonic");

export const validateWalletKey = async (key: string) =>
  part<string>("validateKey", "address", { key: text(key, "key missing") });

export const importWallet = async (name: string, key: string) =>
  part<WalletSummary>("importWallet", "wallet", {
    nickname: nickname(name),
    key: text(key, "key missing"),
  });

export const renameWallet = async (oldNickname: string, newNickname: string) =>
  part<WalletSummary>("renameWallet", "wallet", {
    oldNickname: text(oldNickname, "oldNickname missing"),
    newNickname: text(newNickname, "newNickname missing"),
  });

export const deleteWallet = async (name: string) =>
  part<boolean>("deleteWallet", "deleted", { nickname: nickname(name) });

export const getPubkey = async (name: string) =>
  part<WalletSummary>("getPubkey", "wallet", { nickname: nickname(name) });

export const getWallets = async () =>
  part<WalletSummary[]>("getWallets", "wallets");

/** The full key record, with its byte arrays and word list copied out of the reply. */
export async function exportWallet(name: string): Promise<Wallet> {
  const wallet = await part<Wallet>("exportWallet", "wallet", {
    nickname: nickname(name),
  });
  return {
    publicKey: wallet.publicKey,
    extendedPublicKey: wallet.extendedPublicKey ?? null,
    privateKey: wallet.privateKey,
    extendedPrivateKey: wallet.extendedPrivateKey ?? null,
    chainCode: Array.from(wallet.chainCode),
    depth: wallet.depth,
    index: wallet.index,
    parentFingerprint: Array.from(wallet.parentFingerprint),
    version: wallet.version,
    seedphrase: wallet.seedphrase ? [...wallet.seedphrase] : null,
  };
}

export async function createAndSignTx(
  name: string,
  notes: unknown[],
  recipients: unknown[],
) {
  transfer(notes, recipients);
  return request("createAndSignTx", {
    nickname: nickname(name),
    notes,
    recipients,
  });
}

export async function createAndSignTxWithOptions(
  name: string,
  notes: unknown[],
  recipients: unknown[],
  privateOutputs: boolean,
  chainHeight?: number,
) {
  transfer(notes, recipients);
  return request("createAndSignTxWithOptions", {
    nickname: nickname(name),
    notes,
    recipients,
    privateOutputs,
    chainHeight,
  });
}

export const inspectTxJam = async (base64Jam: string) =>
  request("inspectTxJam", { base64Jam: jam(base64Jam) });

export const signTxJam = async (name: string, base64Jam: string) =>
  request("signTxJam", { nickname: nickname(name), base64Jam: jam(base64Jam) });

export async function signTxJamSelected(
  name: string,
  base64Jam: string,
  selectedSpends: unknown[],
) {
  if (!Array.isArray(selectedSpends))
    throw new Error("selectedSpends must be an array");
  return request("signTxJamSelected", {
    nickname: nickname(name),
    base64Jam: jam(base64Jam),
    selectedSpends,
  });
}

export const toRawTxJam = async (base64Jam: string) =>
  request("toRawTxJam", { base64Jam: jam(base64Jam) }) as Promise<string>;

export const toWalletTxJam = async (base64Jam: string) =>
  request("toWalletTxJam", { base64Jam: jam(base64Jam) }) as Promise<string>;

/** The minimum network fee in nicks. */
export async function getMinNetworkFee(): Promise<bigint> {
  const fee = await part<unknown>("getMinNetworkFee", "fee");
  if (typeof fee !== "string" || !/^\d+$/.test(fee))
    throw new Error("Invalid getMinNetworkFee response from WASM");
  return BigInt(fee);
}
