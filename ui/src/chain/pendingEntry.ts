// A payment's entry as the wallet file holds it while the network decides on it. The file is
// read back at every start and may have been damaged or written by another version, so each
// entry is checked where the wallet record is read; the type is read off the check, so the two
// cannot drift apart. An entry that fails it is not a payment the wallet can follow, but it is
// kept as it was: it goes back into the file on every save.
import {
  absentOr,
  boolean,
  finite,
  listOf,
  nullOr,
  object,
  text,
  type Shape,
} from "../vault/shapes";

/** The bridge summary of a deposit is passed on as it is. */
const anything = (_: unknown): _ is unknown => true;

export const isPendingRecipient = object({
  address: text,
  amount: finite,
  bridgeEvmAddress: absentOr(text),
});
export type PendingRecipient = Shape<typeof isPendingRecipient>;

/** Any submission status text is kept: the provider may name states the labels do not know,
 *  and they read as "Pending". */
export const isPendingTransaction = object({
  txId: text,
  recipients: listOf(isPendingRecipient),
  totalAmount: finite,
  fee: finite,
  timestamp: finite,
  fromAddress: text,
  signedTx: text,
  inputNotes: listOf(text),
  bridge: anything,
  submitAttempts: finite,
  lastSubmitError: nullOr(text),
  lastSubmittedAt: absentOr(finite),
  submissionStatus: absentOr(text),
  mempoolPresent: absentOr(boolean),
  mempoolCheckedAt: absentOr(finite),
});
export type PendingTransaction = Shape<typeof isPendingTransaction>;

export interface SortedPending {
  entries: PendingTransaction[];
  /** The stored entries that failed the check, exactly as they were read. */
  unrecognised: unknown[];
}

/**
 * A wallet's stored `pendingTransactions`: `checked` is the list as the interface reads it (bytes
 * revived) and `raw` the same list as the file holds it. A field that is not a list at all is
 * kept whole as one unrecognised entry.
 */
export function sortPending(checked: unknown, raw: unknown): SortedPending {
  if (checked === undefined) return { entries: [], unrecognised: [] };
  if (!Array.isArray(checked) || !Array.isArray(raw))
    return { entries: [], unrecognised: [raw] };
  const sorted: SortedPending = { entries: [], unrecognised: [] };
  checked.forEach((entry: unknown, i) => {
    if (isPendingTransaction(entry)) sorted.entries.push(entry);
    else sorted.unrecognised.push(raw[i]);
  });
  return sorted;
}
