// Shape checks for what the vault core answers and for the stored record. The core is trusted
// to be correct, but a record or payload of the wrong shape must never be stored or passed on.
import type { VaultRecord, Wallet, WalletSummary } from "./types";

type Obj = Record<string, unknown>;

export const isObject = (value: unknown): value is Obj =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const isString = (value: unknown): value is string => typeof value === "string";
const isFiniteNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);
const isOptional = (value: unknown, check: (v: unknown) => boolean) =>
  value === undefined || value === null || check(value);
const isStringList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every(isString);

export function isVaultRecord(value: unknown): value is VaultRecord {
  if (!isObject(value)) return false;
  const { kdf, wrappedVmk, log, data } = value;
  return (
    isObject(kdf) &&
    isString(kdf.kdfType) &&
    isString(kdf.salt) &&
    isFiniteNumber(kdf.m) &&
    isFiniteNumber(kdf.t) &&
    isFiniteNumber(kdf.p) &&
    isObject(wrappedVmk) &&
    isString(wrappedVmk.nonce) &&
    isString(wrappedVmk.ct) &&
    isString(wrappedVmk.tag) &&
    Array.isArray(log) &&
    log.every(
      (entry) =>
        isObject(entry) &&
        isFiniteNumber(entry.timestamp) &&
        isString(entry.operation),
    ) &&
    isString(data)
  );
}

export function isWalletSummary(value: unknown): value is WalletSummary {
  return (
    isObject(value) &&
    isString(value.nickname) &&
    isString(value.publicKey) &&
    isOptional(value.extendedPublicKey, isString)
  );
}

const isByteList = (value: unknown, length: number) =>
  (Array.isArray(value) || value instanceof Uint8Array) &&
  value.length === length &&
  Array.from(value as ArrayLike<unknown>).every(
    (byte) =>
      Number.isInteger(byte) &&
      (byte as number) >= 0 &&
      (byte as number) <= 255,
  );

export function isFullWallet(value: unknown): value is Wallet {
  return (
    isObject(value) &&
    isString(value.publicKey) &&
    isString(value.privateKey) &&
    isOptional(value.extendedPublicKey, isString) &&
    isOptional(value.extendedPrivateKey, isString) &&
    isByteList(value.chainCode, 32) &&
    isByteList(value.parentFingerprint, 4) &&
    ["depth", "index", "version"].every((field) =>
      isOptional(value[field], isFiniteNumber),
    ) &&
    isOptional(
      value.seedphrase,
      (words) => isStringList(words) && words.length === 24,
    )
  );
}

export const isMnemonic = (value: unknown): value is string[] =>
  isStringList(value) && value.length === 24;

/** Payloads that carry the record and the handle back from the core. */
export const isRecordPayload = (
  value: unknown,
): value is Obj & { vault: VaultRecord; vaultKey: number } =>
  isObject(value) &&
  isVaultRecord(value.vault) &&
  isFiniteNumber(value.vaultKey);

export const isWalletsPayload = (value: unknown) =>
  isRecordPayload(value) &&
  Array.isArray(value.wallets) &&
  value.wallets.every(isWalletSummary);

export const isSummaryPayload = (value: unknown) =>
  isRecordPayload(value) && isWalletSummary(value.wallet);

export const isDeletePayload = (value: unknown) =>
  isRecordPayload(value) && typeof value.deleted === "boolean";

export const isExportPayload = (value: unknown) =>
  isRecordPayload(value) && isFullWallet(value.wallet);

export const isCheckPayload = (value: unknown) =>
  isObject(value) &&
  isVaultRecord(value.vault) &&
  typeof value.matches === "boolean";

export const isLockPayload = (value: unknown) =>
  isObject(value) && Array.isArray(value.log);

/** The login signature: {signature: {chal, sig}, public_key}. */
export const isKeyproofAnswer = (value: unknown) =>
  isObject(value) &&
  isObject(value.signature) &&
  typeof value.signature.chal === "string" &&
  typeof value.signature.sig === "string" &&
  typeof value.public_key === "string";

// Results of the transaction operations.
const TX_FORMATS = [
  "walletTransaction",
  "rawTransactionV1",
  "rawTransactionV0",
];

export const isSignedTx = (value: unknown) =>
  isObject(value) &&
  isString(value.base64Tx) &&
  typeof value.feePaid === "number" &&
  isString(value.txId) &&
  (value.inputNotes === undefined || isStringList(value.inputNotes));

export const isSigningResult = (value: unknown) =>
  isObject(value) &&
  TX_FORMATS.includes(value.format as string) &&
  isString(value.txId) &&
  isString(value.base64Tx) &&
  isFiniteNumber(value.spendsSigned);

const isLock = (lock: unknown) =>
  lock === undefined ||
  lock === null ||
  (isObject(lock) &&
    (lock.pkh === undefined ||
      lock.pkh === null ||
      (isObject(lock.pkh) &&
        isFiniteNumber(lock.pkh.m) &&
        isStringList(lock.pkh.pubkeyHashes))));

const isNonEmptyString = (value: unknown) =>
  isString(value) && value.length > 0;

export const isInspection = (value: unknown) =>
  isObject(value) &&
  TX_FORMATS.includes(value.format as string) &&
  isString(value.txId) &&
  Array.isArray(value.outputs) &&
  value.outputs.every(
    (output) =>
      isObject(output) &&
      isNonEmptyString(output.lockRoot) &&
      isFiniteNumber(output.gift) &&
      isLock(output.lock),
  ) &&
  Array.isArray(value.spends) &&
  value.spends.every(
    (spend) =>
      isObject(spend) &&
      isNonEmptyString(spend.name) &&
      isStringList(spend.signedBy) &&
      typeof spend.isFullySigned === "boolean" &&
      isLock(spend.lock),
  );

export const isJamText = (value: unknown) =>
  isString(value) && value.trim().length > 0;
