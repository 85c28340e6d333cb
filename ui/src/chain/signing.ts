// The interface's side of signing a payment: the notes and gifts are checked before anything
// reaches the core, the chain height is read afresh, and the vault signs with a key that never
// leaves it. The reply's shape is checked by the vault engine.
import { err, ok, type Result } from "../core/result";
import type { VaultSend } from "../vault/types";

export interface SignRecipient {
  address: string;
  gift: number;
  bridgeEvmAddress?: string;
}

export interface SignedPayment {
  signedTx: string;
  feePaid: number;
  txId: string;
  inputNotes: string[];
}

export const V0_NOTE =
  "Spending requires v1 notes. Migrate v0 notes with the Nockchain CLI.";
export const BAD_NOTE_NUMBER =
  "Note contains an invalid amount or block height";
export const NOTE_WITHOUT_NAME = "Note is missing its name";
export const NOTE_WITHOUT_DATA = "Note data is missing";
export const INVALID_AMOUNT = "Invalid payment amount";

const isCount = (v: unknown) => Number.isSafeInteger(v) && (v as number) >= 0;
export const isPositiveAmount = (v: unknown) =>
  Number.isSafeInteger(v) && (v as number) > 0;

/** One provider note checked for the core, in the order the checks are made. */
export function transformNoteForWasm(
  note: unknown,
): Result<Record<string, unknown>> {
  const n = (note ?? {}) as Record<string, unknown>;
  if (n.version !== 1) return err(V0_NOTE);
  if (!isCount(n.assets) || !isCount(n.originPage)) return err(BAD_NOTE_NUMBER);
  if (typeof n.firstName !== "string" || typeof n.lastName !== "string")
    return err(NOTE_WITHOUT_NAME);
  if (
    typeof n.noteData !== "object" ||
    n.noteData === null ||
    Array.isArray(n.noteData)
  )
    return err(NOTE_WITHOUT_DATA);
  return ok(n);
}

export function checkSigningInput(
  notes: unknown[],
  recipients: SignRecipient[],
): Result<Record<string, unknown>[]> {
  const checked: Record<string, unknown>[] = [];
  for (const note of notes) {
    const one = transformNoteForWasm(note);
    if (!one.ok) return one;
    checked.push(one.value);
  }
  if (!recipients.every((r) => isPositiveAmount(r.gift)))
    return err(INVALID_AMOUNT);
  return ok(checked);
}

export interface SigningDeps {
  vault: VaultSend;
  /** A fresh chain height, or null when the provider cannot tell. */
  chainHeight: () => Promise<number | null>;
}

/** Signs a payment in the vault with the named wallet's key. */
export async function createSignedTransaction(
  deps: SigningDeps,
  nickname: string,
  notes: unknown[],
  recipients: SignRecipient[],
  options: { privateOutputs: boolean },
): Promise<Result<SignedPayment>> {
  const checked = checkSigningInput(notes, recipients);
  if (!checked.ok) return checked;
  const height = await deps.chainHeight();
  const reply = await deps.vault({
    type: "vault:createAndSignTxWithOptions",
    nickname,
    notes: checked.value,
    recipients,
    privateOutputs: options.privateOutputs,
    ...(height === null ? {} : { chainHeight: height }),
  });
  if (!reply?.success) return err(reply?.error || "Failed to sign transaction");
  const data = reply.data!;
  return ok({
    signedTx: data.base64Tx,
    feePaid: data.feePaid,
    txId: data.txId,
    inputNotes: data.inputNotes ?? [],
  });
}
