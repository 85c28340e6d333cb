// The send form's rules, apart from the screen: what a row needs to count, which notes are free
// to spend, what the form hands to a payment, the key that says a kept fee preview still fits
// the form, and the route data that carries the rows to the address book and back.
import { err, ok, type Result } from "../core/result";
import { noteName, reservedNotes } from "../chain/pending";
import type { Payment } from "../chain/payments";
import { parseAmount } from "./amounts";

export interface RecipientRow {
  address: string;
  amount: string;
}

export const SEND_TEXTS = {
  noRecipients:
    "Please add at least one recipient with a valid address and amount",
  hardwarePrivate: "Hardware wallets do not support private outputs yet.",
  hardwarePublicOnly: "Hardware wallets always use public outputs.",
  invalidAmount: (address: string) => `Invalid amount for address ${address}`,
  sendFailed: "Failed to send transaction",
  maxNeedsAddress: "Enter a recipient address before choosing Max",
  wrongPassword: "Incorrect wallet password",
  confirmFailed: "Unable to confirm payment",
  previewFailed: "Failed to calculate fee",
  noWallet: "No wallet selected",
  noNotes: "No notes available",
} as const;

export const emptyRow = (): RecipientRow => ({ address: "", amount: "" });

/** nicks of the row's amount when it reads as a payment above 0. */
export function rowNicks(row: RecipientRow): number | null {
  const nicks = parseAmount(row.amount);
  return nicks !== null && nicks > 0 ? nicks : null;
}

export const isComplete = (row: RecipientRow) =>
  row.address.trim() !== "" && rowNicks(row) !== null;

/** The payments of a form whose every row is complete, or null. */
export function completePayments(rows: RecipientRow[]): Payment[] | null {
  if (rows.length === 0 || !rows.every(isComplete)) return null;
  return rows.map((row) => ({
    address: row.address.trim(),
    amount: rowNicks(row)!,
  }));
}

/** A row that names someone and a number above 0, before the exact conversion. */
function looksFilled(row: RecipientRow): boolean {
  const value = Number(row.amount.replaceAll(",", ""));
  return row.address.trim() !== "" && Number.isFinite(value) && value > 0;
}

/** The checks made when the payment is confirmed, in their order, with their texts. */
export function paymentsToSend(
  rows: RecipientRow[],
  hardware: boolean,
  privateOutputs: boolean,
): Result<Payment[]> {
  if (rows.length === 0 || !rows.every(looksFilled))
    return err(SEND_TEXTS.noRecipients);
  if (hardware && privateOutputs) return err(SEND_TEXTS.hardwarePrivate);
  const payments: Payment[] = [];
  for (const row of rows) {
    const amount = rowNicks(row);
    if (amount === null)
      return err(SEND_TEXTS.invalidAmount(row.address.trim()));
    payments.push({ address: row.address.trim(), amount });
  }
  return ok(payments);
}

interface SpendingWallet {
  id: string;
  balance: number;
  notes?: unknown[];
  pendingTransactions?: readonly { inputNotes?: unknown }[];
}

const pendingOf = (wallet: SpendingWallet) => wallet.pendingTransactions ?? [];

/** The wallet's notes that no pending payment spends already. */
export function unreservedNotes(wallet: SpendingWallet): unknown[] {
  const reserved = reservedNotes(pendingOf(wallet));
  return (wallet.notes ?? []).filter((n) => !reserved.has(noteName(n)));
}

/** "Available": the unreserved notes' assets, or the stored balance while notes are unknown. */
export function availableNicks(wallet: SpendingWallet): number {
  if (!Array.isArray(wallet.notes)) return wallet.balance;
  return unreservedNotes(wallet).reduce<number>((sum, note) => {
    const assets = (note as { assets?: unknown }).assets;
    return sum + (typeof assets === "number" ? assets : 0);
  }, 0);
}

/**
 * What a kept preview was made for. The same text later means the same payment from the same
 * notes, so the preview's signed transaction may be sent as it is.
 */
export function previewKey(
  wallet: SpendingWallet,
  payments: Payment[],
  privateOutputs: boolean,
): string {
  const reserved = [...reservedNotes(pendingOf(wallet))].sort();
  return JSON.stringify({
    recipients: payments.map((p) => ({ address: p.address, gift: p.amount })),
    privateOutputs,
    walletId: wallet.id,
    notes: wallet.notes ?? [],
    reservedNotesKey: reserved,
  });
}

/** Route data of the trip to the address book for one row. */
export interface AddressBookTrip {
  returnTo: "send";
  recipientIndex: number;
  recipients: RecipientRow[];
  scrollPosition: number;
}

/** What the send screen starts with: rows from route data (a link or the address book's return). */
export function restoredForm(data: Record<string, unknown>): {
  rows: RecipientRow[];
  scrollPosition: number;
} {
  const rows = Array.isArray(data.recipients)
    ? data.recipients.map((r) => {
        const row = (r ?? {}) as Record<string, unknown>;
        return {
          address: typeof row.address === "string" ? row.address : "",
          amount: typeof row.amount === "string" ? row.amount : "",
        };
      })
    : [];
  if (rows.length === 0) rows.push(emptyRow());
  const index = data.recipientIndex;
  if (
    data.fromAddressBook === true &&
    typeof data.address === "string" &&
    Number.isInteger(index) &&
    (index as number) >= 0
  ) {
    while (rows.length <= (index as number)) rows.push(emptyRow());
    rows[index as number]!.address = data.address;
  }
  const scroll = data.scrollPosition;
  return {
    rows,
    scrollPosition:
      typeof scroll === "number" && Number.isFinite(scroll) && scroll > 0
        ? scroll
        : 0,
  };
}
