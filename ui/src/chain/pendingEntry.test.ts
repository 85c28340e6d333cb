import { describe, expect, test } from "vitest";
import { isPendingTransaction, sortPending } from "./pendingEntry";
import { pendingEntry } from "./testing/pendingEntries";

const valid = pendingEntry({
  txId: "TX1",
  recipients: [
    { address: "Payee", amount: 3 },
    { address: "Bridge", amount: 2, bridgeEvmAddress: "0xabc" },
  ],
  lastSubmittedAt: 2000,
  submissionStatus: "acknowledged",
  mempoolPresent: false,
  mempoolCheckedAt: 2100,
  bridge: { destination: "0xabc" },
});

/** The valid entry with one field replaced (undefined: left out). */
function damaged(field: string, value: unknown): unknown {
  const entry: Record<string, unknown> = { ...valid, [field]: value };
  if (value === undefined) delete entry[field];
  return entry;
}

describe("a stored pending entry", () => {
  test("a complete entry, optional fields left out or not, reads as a payment", () => {
    expect(isPendingTransaction(valid)).toBe(true);
    expect(isPendingTransaction(pendingEntry())).toBe(true);
    expect(isPendingTransaction({ ...valid, lastSubmitError: "refused" })).toBe(
      true,
    );
  });

  // The provider may answer states the labels do not name, and a failed send is recorded as
  // "unknown": such an entry is still followed (its label reads "Pending").
  test.each(["unknown", "pending", "something new"])(
    "a submission status the labels do not know (%s) still reads",
    (status) => {
      expect(isPendingTransaction(damaged("submissionStatus", status))).toBe(
        true,
      );
    },
  );

  test.each([
    ["txId", undefined],
    ["txId", 7],
    ["recipients", undefined],
    ["recipients", "Payee"],
    ["recipients", [{ address: "Payee" }]],
    ["recipients", [{ address: 1, amount: 3 }]],
    ["recipients", [{ address: "Payee", amount: 3, bridgeEvmAddress: 5 }]],
    ["totalAmount", "5"],
    ["totalAmount", null],
    ["fee", undefined],
    ["timestamp", "yesterday"],
    ["fromAddress", undefined],
    ["signedTx", null],
    ["inputNotes", "n/1"],
    ["inputNotes", [1]],
    ["submitAttempts", undefined],
    ["lastSubmitError", undefined],
    ["lastSubmitError", 0],
    ["lastSubmittedAt", null],
    ["submissionStatus", 3],
    ["submissionStatus", null],
    ["mempoolPresent", "yes"],
    ["mempoolCheckedAt", "now"],
  ])("%s = %j does not read as a payment", (field, value) => {
    expect(isPendingTransaction(damaged(field, value))).toBe(false);
  });

  test.each([null, "TX1", 7, [], [valid]])("%j is not an entry", (value) => {
    expect(isPendingTransaction(value)).toBe(false);
  });
});

describe("sorting a wallet's stored entries", () => {
  test("entries that fail the check are kept aside as the file holds them", () => {
    const broken = { txId: "TX2", blobArray: [1, 2] };
    const revived = { txId: "TX2", blob: new Uint8Array([1, 2]) };
    expect(sortPending([valid, revived], [valid, broken])).toEqual({
      entries: [valid],
      unrecognised: [broken],
    });
  });

  test("no list: nothing; a field that is not a list is kept whole", () => {
    expect(sortPending(undefined, undefined)).toEqual({
      entries: [],
      unrecognised: [],
    });
    expect(sortPending({ TX1: valid }, { TX1: valid })).toEqual({
      entries: [],
      unrecognised: [{ TX1: valid }],
    });
  });
});
