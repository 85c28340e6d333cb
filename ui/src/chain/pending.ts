// A payment recorded in its wallet while the network decides on it, and how its state reads to
// the user. What is shown is computed when it is shown: an old entry reads "Failed?" without
// anything being stored, because missing from the mempool does not prove a rejection.

import type { PendingTransaction } from "./pendingEntry";

export type { PendingRecipient, PendingTransaction } from "./pendingEntry";

const STATUS_LABELS: Record<string, string> = {
  submitting: "Submitting",
  acknowledged: "Submitted",
  accepted: "Accepted",
  confirmed: "Confirmed",
  rejected: "Not accepted",
};

export function submissionLabel(status: string | undefined): string {
  const known =
    status !== undefined && Object.hasOwn(STATUS_LABELS, status)
      ? STATUS_LABELS[status]
      : undefined;
  return known ?? "Pending";
}

export interface ShownStatus {
  label: string;
  detail: string;
}

const MEMPOOL_FRESH_MS = 3 * 60 * 1000;
const FAILED_AFTER_MS = 30 * 60 * 1000;

export function shownStatus(
  entry: Pick<
    PendingTransaction,
    | "submissionStatus"
    | "mempoolPresent"
    | "mempoolCheckedAt"
    | "lastSubmittedAt"
    | "timestamp"
  >,
  now: number,
): ShownStatus {
  const checkedAt = entry.mempoolCheckedAt;
  if (
    entry.mempoolPresent === true &&
    checkedAt !== undefined &&
    now - checkedAt <= MEMPOOL_FRESH_MS
  )
    return {
      label: "In mempool",
      detail: "Seen in the indexed mempool. Awaiting confirmation.",
    };
  if (entry.submissionStatus === "rejected")
    return {
      label: "Not accepted",
      detail:
        "The node did not accept this transaction. You can clear it locally and review a new transaction.",
    };
  if (now - (entry.lastSubmittedAt ?? entry.timestamp) >= FAILED_AFTER_MS)
    return {
      label: "Failed?",
      detail:
        "Still unconfirmed. It may have failed, but missing from the mempool does not prove rejection.",
    };
  return {
    label: submissionLabel(entry.submissionStatus),
    detail: "Awaiting confirmation. Submission does not guarantee acceptance.",
  };
}

/** The name a note is reserved under: its two name parts. */
export function noteName(note: unknown): string {
  const n = note as { firstName?: unknown; lastName?: unknown };
  return `${String(n.firstName)}/${String(n.lastName)}`;
}

/** Names of the notes that unconfirmed payments already spend. */
export function reservedNotes(pending: readonly { inputNotes?: unknown }[]) {
  const names = new Set<string>();
  for (const entry of pending)
    if (Array.isArray(entry.inputNotes))
      for (const name of entry.inputNotes)
        if (typeof name === "string") names.add(name);
  return names;
}

interface Settling {
  pendingTransactions?: { txId?: unknown; inputNotes?: unknown }[];
  notes?: unknown[];
}

/**
 * The wallet fields after some of its payments were seen in a block: their entries go, and so do
 * the notes they spent. Those notes are no longer reserved once the entry is gone, so until the
 * next notes read they would look spendable again and a payment made meanwhile would spend them
 * twice.
 */
export function settleConfirmed<W extends Settling>(
  wallet: W,
  confirmed: ReadonlySet<string>,
): Pick<W, "pendingTransactions" | "notes"> {
  const pending = wallet.pendingTransactions ?? [];
  const isDone = (e: { txId?: unknown }) =>
    typeof e.txId === "string" && confirmed.has(e.txId);
  const spent = reservedNotes(pending.filter(isDone));
  return {
    pendingTransactions: pending.filter((e) => !isDone(e)),
    notes: wallet.notes?.filter((n) => !spent.has(noteName(n))),
  } as Pick<W, "pendingTransactions" | "notes">;
}

export const CLEAR_PENDING_CONFIRMATION =
  "Clear this unconfirmed transaction from this wallet? This releases its reserved funds locally. It does not cancel the transaction on the network; it could still confirm. Check the explorer before sending again.";
