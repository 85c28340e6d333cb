// A pending payment entry as the wallet records one, for tests that need a valid entry and care
// about a few of its fields.
import type { PendingTransaction } from "../pending";

export function pendingEntry(
  fields: Partial<PendingTransaction> = {},
): PendingTransaction {
  return {
    txId: "TX",
    recipients: [{ address: "Payee", amount: 5 }],
    totalAmount: 5,
    fee: 1,
    timestamp: 1000,
    fromAddress: "Sender",
    signedTx: "c2lnbmVk",
    inputNotes: ["n/1"],
    submitAttempts: 0,
    lastSubmitError: null,
    ...fields,
  };
}
