// The vault client the screens call: checks its arguments, sends one message and answers a
// Result with the useful part of the reply. The engine's reply envelope {success, data, error}
// is the vault's message format; this is the one place it becomes a Result. Nothing here throws.
import { err, messageOf, ok, type Result } from "../core/result";
import { handleVaultMessage } from "./app";
import type { FullWallet, VaultLogEntry, WalletSummary } from "./shapes";
import type { VaultAnswers, VaultRequest, VaultSend } from "./types";

let send: VaultSend = handleVaultMessage;

/** Binds the client to another engine (tests); the running interface uses the app's. */
export function bindVaultClient(next: VaultSend): void {
  send = next;
}

type Answer<M extends VaultRequest> = VaultAnswers[M["type"]];

/** One message's reply data as a Result. */
export async function request<M extends VaultRequest>(
  message: M,
): Promise<Result<Answer<M>>> {
  try {
    const reply = await send(message);
    if (!reply?.success) return err(reply?.error || "Vault operation failed");
    return ok(reply.data as Answer<M>);
  } catch (error) {
    return err(messageOf(error));
  }
}

/** The named part of one message's reply data. */
async function part<M extends VaultRequest, K extends keyof Answer<M>>(
  message: M,
  name: K,
): Promise<Result<Answer<M>[K]>> {
  const reply = await request(message);
  return reply.ok
    ? ok((reply.value as Answer<M> | undefined)?.[name] as Answer<M>[K])
    : reply;
}

/** Success without data. */
async function done(message: VaultRequest): Promise<Result<void>> {
  const reply = await request(message);
  return reply.ok ? ok(undefined) : reply;
}

// Argument checks, answered before anything is sent.
const filled = (value: unknown): value is string =>
  typeof value === "string" && value.length > 0;
const isJam = (value: unknown): value is string =>
  typeof value === "string" && value.trim().length > 0;
const refuse = (text: string) => Promise.resolve(err(text));

/** Why a payment's arguments are refused, or null. */
function transferError(
  nickname: unknown,
  notes: unknown,
  recipients: unknown,
): string | null {
  if (!Array.isArray(notes)) return "notes must be an array";
  if (!Array.isArray(recipients) || recipients.length === 0)
    return "recipients must include at least one destination";
  return filled(nickname) ? null : "nickname missing";
}

export const vaultStatus = () => request({ type: "vault:status" });

export const newVault = (localPassword: string) =>
  filled(localPassword)
    ? done({ type: "vault:newVault", password: localPassword })
    : refuse("localPassword missing");

export const unlockVault = (localPassword: string) =>
  filled(localPassword)
    ? part({ type: "vault:unlock", password: localPassword }, "wallets")
    : refuse("localPassword missing");

export const lockVault = () => done({ type: "vault:lock" });

export const wipeVault = () => done({ type: "vault:wipe" });

export const checkPassword = (localPassword: string) =>
  filled(localPassword)
    ? part({ type: "vault:checkPassword", password: localPassword }, "matches")
    : refuse("localPassword missing");

export function changePassword(
  oldPassword: string,
  newPassword: string,
): Promise<Result<void>> {
  if (!filled(oldPassword)) return refuse("oldPassword missing");
  if (!filled(newPassword)) return refuse("newPassword missing");
  return done({ type: "vault:changePassword", oldPassword, newPassword });
}

export const showLogs = (): Promise<Result<VaultLogEntry[]>> =>
  part({ type: "vault:showLogs" }, "logs");

export const generateKey = () =>
  part({ type: "vault:generateKey" }, "mnemonic");

export const validateWalletKey = (key: string) =>
  filled(key)
    ? part({ type: "vault:validateKey", key }, "address")
    : refuse("key missing");

export function importWallet(
  nickname: string,
  key: string,
): Promise<Result<WalletSummary>> {
  if (!filled(nickname)) return refuse("nickname missing");
  if (!filled(key)) return refuse("key missing");
  return part({ type: "vault:importWallet", nickname, key }, "wallet");
}

export function renameWallet(
  oldNickname: string,
  newNickname: string,
): Promise<Result<WalletSummary>> {
  if (!filled(oldNickname)) return refuse("oldNickname missing");
  if (!filled(newNickname)) return refuse("newNickname missing");
  return part(
    { type: "vault:renameWallet", oldNickname, newNickname },
    "wallet",
  );
}

export const deleteWallet = (nickname: string) =>
  filled(nickname)
    ? part({ type: "vault:deleteWallet", nickname }, "deleted")
    : refuse("nickname missing");

export const getPubkey = (nickname: string) =>
  filled(nickname)
    ? part({ type: "vault:getPubkey", nickname }, "wallet")
    : refuse("nickname missing");

export const getWallets = () => part({ type: "vault:getWallets" }, "wallets");

/** The full key record, with its byte arrays and word list copied out of the reply. */
export async function exportWallet(
  nickname: string,
): Promise<Result<FullWallet>> {
  if (!filled(nickname)) return err("nickname missing");
  const reply = await part({ type: "vault:exportWallet", nickname }, "wallet");
  if (!reply.ok) return reply;
  const wallet = reply.value;
  return ok({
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
  });
}

export function createAndSignTx(
  nickname: string,
  notes: unknown[],
  recipients: unknown[],
) {
  const refused = transferError(nickname, notes, recipients);
  if (refused) return refuse(refused);
  return request({
    type: "vault:createAndSignTx",
    nickname,
    notes,
    recipients,
  });
}

export function createAndSignTxWithOptions(
  nickname: string,
  notes: unknown[],
  recipients: unknown[],
  privateOutputs: boolean,
  chainHeight?: number,
) {
  const refused = transferError(nickname, notes, recipients);
  if (refused) return refuse(refused);
  return request({
    type: "vault:createAndSignTxWithOptions",
    nickname,
    notes,
    recipients,
    privateOutputs,
    chainHeight,
  });
}

export const inspectTxJam = (base64Jam: string) =>
  isJam(base64Jam)
    ? request({ type: "vault:inspectTxJam", base64Jam })
    : refuse("base64Jam missing");

export function signTxJam(nickname: string, base64Jam: string) {
  if (!filled(nickname)) return refuse("nickname missing");
  if (!isJam(base64Jam)) return refuse("base64Jam missing");
  return request({ type: "vault:signTxJam", nickname, base64Jam });
}

export function signTxJamSelected(
  nickname: string,
  base64Jam: string,
  selectedSpends: unknown[],
) {
  if (!Array.isArray(selectedSpends))
    return refuse("selectedSpends must be an array");
  if (!filled(nickname)) return refuse("nickname missing");
  if (!isJam(base64Jam)) return refuse("base64Jam missing");
  return request({
    type: "vault:signTxJamSelected",
    nickname,
    base64Jam,
    selectedSpends,
  });
}

export const toRawTxJam = (base64Jam: string) =>
  isJam(base64Jam)
    ? request({ type: "vault:toRawTxJam", base64Jam })
    : refuse("base64Jam missing");

export const toWalletTxJam = (base64Jam: string) =>
  isJam(base64Jam)
    ? request({ type: "vault:toWalletTxJam", base64Jam })
    : refuse("base64Jam missing");

/** The largest gift one payment to `recipient` can carry from `notes` after the fee, in nicks. */
export async function maxSendAmount(
  address: string,
  notes: unknown[],
  recipient: string,
  privateOutputs: boolean,
  chainHeight?: number,
): Promise<Result<number>> {
  const amount = await part(
    {
      type: "vault:maxSendAmount",
      address,
      notes,
      recipient,
      privateOutputs,
      chainHeight,
    },
    "amount",
  );
  if (!amount.ok) return amount;
  const nicks = typeof amount.value === "string" ? Number(amount.value) : NaN;
  return Number.isSafeInteger(nicks) && /^\d+$/.test(amount.value)
    ? ok(nicks)
    : err("Invalid maxSendAmount response from WASM");
}

/** The minimum network fee in nicks. */
export async function getMinNetworkFee(): Promise<Result<bigint>> {
  const fee = await part({ type: "vault:getMinNetworkFee" }, "fee");
  if (!fee.ok) return fee;
  return typeof fee.value === "string" && /^\d+$/.test(fee.value)
    ? ok(BigInt(fee.value))
    : err("Invalid getMinNetworkFee response from WASM");
}
