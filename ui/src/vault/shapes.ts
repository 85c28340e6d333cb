// The one description of what crosses the vault's boundaries: the stored record, the wallet
// records and every payload the secret core answers. Each shape is a guard, and its TypeScript
// type is read off the guard, so the check and the type cannot drift apart. The core is trusted
// to be correct, but a record or payload of the wrong shape is never stored or passed on.

export type Guard<T> = (value: unknown) => value is T;
export type Shape<G> = G extends Guard<infer T> ? T : never;

type Obj = Record<string, unknown>;
type Fields = Record<string, Guard<unknown>>;
type Flat<T> = { [K in keyof T]: T[K] };
/** Fields whose guard admits `undefined` become optional properties. */
type ObjectShape<F extends Fields> = Flat<
  {
    [K in keyof F as undefined extends Shape<F[K]> ? never : K]: Shape<F[K]>;
  } & {
    [K in keyof F as undefined extends Shape<F[K]> ? K : never]?: Shape<F[K]>;
  }
>;

export const isObject = (value: unknown): value is Obj =>
  typeof value === "object" && value !== null && !Array.isArray(value);
export const text = (value: unknown): value is string =>
  typeof value === "string";
export const finite = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);
const number = (value: unknown): value is number => typeof value === "number";
export const boolean = (value: unknown): value is boolean =>
  typeof value === "boolean";
const nonEmpty = (value: unknown): value is string =>
  text(value) && value.length > 0;
/** A text that is not empty after trimming. */
export const filledText = (value: unknown): value is string =>
  text(value) && value.trim().length > 0;

export const optional =
  <T>(guard: Guard<T>): Guard<T | null | undefined> =>
  (value): value is T | null | undefined =>
    value === undefined || value === null || guard(value);

/** A field that may be left out (but not null). */
export const absentOr =
  <T>(guard: Guard<T>): Guard<T | undefined> =>
  (value): value is T | undefined =>
    value === undefined || guard(value);

/** A field that is always there, null or of the guarded type. */
export const nullOr =
  <T>(guard: Guard<T>): Guard<T | null> =>
  (value): value is T | null =>
    value === null || guard(value);

export const listOf =
  <T>(guard: Guard<T>, length?: number): Guard<T[]> =>
  (value): value is T[] =>
    Array.isArray(value) &&
    (length === undefined || value.length === length) &&
    value.every(guard);

export const oneOf =
  <T extends string>(...values: T[]): Guard<T> =>
  (value): value is T =>
    values.includes(value as T);

export const object =
  <F extends Fields>(fields: F): Guard<ObjectShape<F>> =>
  (value): value is ObjectShape<F> =>
    isObject(value) &&
    Object.entries(fields).every(([name, guard]) => guard(value[name]));

/** Both shapes at once (a payload that carries a record and more). */
export const both =
  <A, B>(a: Guard<A>, b: Guard<B>): Guard<Flat<A & B>> =>
  (value): value is Flat<A & B> =>
    a(value) && b(value);

const byte = (value: unknown): value is number =>
  Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 255;
const bytes =
  (length: number): Guard<number[] | Uint8Array> =>
  (value): value is number[] | Uint8Array =>
    (Array.isArray(value) || value instanceof Uint8Array) &&
    value.length === length &&
    Array.from(value as ArrayLike<unknown>).every(byte);

// --- the stored record --------------------------------------------------------------------------

/** Key of the vault record in the wallet file. */
export const VAULT_STORAGE_KEY = "morvex_vault_v1";

export const isLogEntry = object({ timestamp: finite, operation: text });
export type VaultLogEntry = Shape<typeof isLogEntry>;

/** The encrypted vault record as stored under `morvex_vault_v1` (an opaque JSON object). */
export const isVaultRecord = object({
  kdf: object({ kdfType: text, salt: text, m: finite, t: finite, p: finite }),
  wrappedVmk: object({ nonce: text, ct: text, tag: text }),
  log: listOf(isLogEntry),
  data: text,
});
export type VaultRecord = Shape<typeof isVaultRecord>;

// --- wallets ------------------------------------------------------------------------------------

export const isWalletSummary = object({
  nickname: text,
  publicKey: text,
  extendedPublicKey: optional(text),
});
export type WalletSummary = Shape<typeof isWalletSummary>;

export const isMnemonic = listOf(text, 24);

/** The full key record of one software wallet, secrets included. */
export const isFullWallet = object({
  publicKey: text,
  privateKey: text,
  extendedPublicKey: optional(text),
  extendedPrivateKey: optional(text),
  chainCode: bytes(32),
  parentFingerprint: bytes(4),
  depth: optional(finite),
  index: optional(finite),
  version: optional(finite),
  seedphrase: optional(isMnemonic),
});
export type FullWallet = Shape<typeof isFullWallet>;

// --- what the core answers ----------------------------------------------------------------------

const withRecord = object({ vault: isVaultRecord });
/** Payloads that carry the record and the handle back from the core. */
export const isRecordPayload = both(withRecord, object({ vaultKey: finite }));
export const isWalletsPayload = both(
  isRecordPayload,
  object({ wallets: listOf(isWalletSummary) }),
);
export const isSummaryPayload = both(
  isRecordPayload,
  object({ wallet: isWalletSummary }),
);
export const isDeletePayload = both(
  isRecordPayload,
  object({ deleted: boolean }),
);
export const isExportPayload = both(
  isRecordPayload,
  object({ wallet: isFullWallet }),
);
export const isCheckPayload = both(withRecord, object({ matches: boolean }));
export const isLockPayload = object({ log: listOf(isLogEntry) });

/** The login signature: {signature: {chal, sig}, public_key}. */
export const isKeyproofAnswer = object({
  signature: object({ chal: text, sig: text }),
  public_key: text,
});
export type KeyproofAnswer = Shape<typeof isKeyproofAnswer>;

// Results of the transaction operations.
export const isTxFormat = oneOf(
  "walletTransaction",
  "rawTransactionV1",
  "rawTransactionV0",
);

export const isSignedTx = object({
  base64Tx: text,
  feePaid: number,
  txId: text,
  inputNotes: absentOr(listOf(text)),
});
export type SignedTx = Shape<typeof isSignedTx>;

export const isSigningResult = object({
  format: isTxFormat,
  txId: text,
  base64Tx: text,
  spendsSigned: finite,
});
export type SigningResult = Shape<typeof isSigningResult>;

const isLock = optional(
  object({ pkh: optional(object({ m: finite, pubkeyHashes: listOf(text) })) }),
);

export const isInspection = object({
  format: isTxFormat,
  txId: text,
  outputs: listOf(object({ lockRoot: nonEmpty, gift: finite, lock: isLock })),
  spends: listOf(
    object({
      name: nonEmpty,
      signedBy: listOf(text),
      isFullySigned: boolean,
      lock: isLock,
    }),
  ),
});
export type Inspection = Shape<typeof isInspection>;

export const isJamText = filledText;
