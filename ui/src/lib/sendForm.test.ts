import { expect, test } from "vitest";
import {
  availableNicks,
  completePayments,
  paymentsToSend,
  previewKey,
  restoredForm,
  SEND_TEXTS,
} from "./sendForm";

const NOCK = 65536;
const note = (first: string, assets: number) => ({
  firstName: first,
  lastName: "L",
  assets,
});
const row = (address: string, amount: string) => ({ address, amount });

test.each([
  ["no rows", [], false, false, SEND_TEXTS.noRecipients],
  [
    "a row without address",
    [row("", "1")],
    false,
    false,
    SEND_TEXTS.noRecipients,
  ],
  [
    "a second row left empty",
    [row("a", "1"), row("", "")],
    false,
    false,
    SEND_TEXTS.noRecipients,
  ],
  ["an amount of 0", [row("a", "0")], false, false, SEND_TEXTS.noRecipients],
  [
    "private outputs on a device",
    [row("a", "1")],
    true,
    true,
    SEND_TEXTS.hardwarePrivate,
  ],
  [
    "17 decimals",
    [row("abc", "0.00000000000000001")],
    false,
    false,
    "Invalid amount for address abc",
  ],
  [
    "a comma out of place",
    [row("abc", "1,23")],
    false,
    false,
    "Invalid amount for address abc",
  ],
])("confirming with %s fails", (_label, rows, hardware, hidden, message) => {
  expect(paymentsToSend(rows, hardware, hidden)).toEqual({
    ok: false,
    error: message,
  });
});

test("confirming two complete rows gives their exact payments", () => {
  expect(
    paymentsToSend(
      [row(" a ", "1,234.5"), row("b", "0.0000152587890625")],
      true,
      false,
    ),
  ).toEqual({
    ok: true,
    value: [
      { address: "a", amount: 80_904_192 },
      { address: "b", amount: 1 },
    ],
  });
  expect(completePayments([row("a", "1"), row("b", "")])).toBeNull();
});

test("available counts only unreserved notes, and the balance while notes are unknown", () => {
  const pending = [{ inputNotes: ["A/L"] }];
  expect(
    availableNicks({
      id: "w",
      balance: 99,
      notes: [note("A", 3 * NOCK), note("B", 2 * NOCK)],
      pendingTransactions: pending,
    }),
  ).toBe(2 * NOCK);
  expect(availableNicks({ id: "w", balance: 99 })).toBe(99);
});

test("the preview key changes with every input the signed transaction depends on", () => {
  const wallet = { id: "w", balance: 0, notes: [note("A", NOCK)] };
  const pay = [{ address: "x", amount: 5 }];
  const key = previewKey(wallet, pay, false);
  expect(previewKey({ ...wallet }, [{ address: "x", amount: 5 }], false)).toBe(
    key,
  );
  for (const other of [
    previewKey(wallet, [{ address: "x", amount: 6 }], false),
    previewKey(wallet, [{ address: "y", amount: 5 }], false),
    previewKey(wallet, pay, true),
    previewKey({ ...wallet, id: "v" }, pay, false),
    previewKey({ ...wallet, notes: [note("B", NOCK)] }, pay, false),
    previewKey(
      { ...wallet, pendingTransactions: [{ inputNotes: ["A/L"] }] },
      pay,
      false,
    ),
  ])
    expect(other).not.toBe(key);
  // Reservations are compared as a set.
  const reserved = (names: string[]) =>
    previewKey(
      { ...wallet, pendingTransactions: [{ inputNotes: names }] },
      pay,
      false,
    );
  expect(reserved(["b", "a"])).toBe(reserved(["a", "b"]));
  expect(JSON.parse(key)).toEqual({
    recipients: [{ address: "x", gift: 5 }],
    privateOutputs: false,
    walletId: "w",
    notes: wallet.notes,
    reservedNotesKey: [],
  });
});

test("the address book's return fills the remembered row and restores the others and the scroll", () => {
  const rows = [row("a", "1"), row("", "2")];
  expect(
    restoredForm({
      fromAddressBook: true,
      address: "picked",
      recipientIndex: 1,
      recipients: rows,
      scrollPosition: 240,
    }),
  ).toEqual({ rows: [row("a", "1"), row("picked", "2")], scrollPosition: 240 });
  // Back from the address book without a choice: the rows as they were.
  expect(restoredForm({ recipients: rows, scrollPosition: 10 })).toEqual({
    rows,
    scrollPosition: 10,
  });
  expect(restoredForm({})).toEqual({ rows: [row("", "")], scrollPosition: 0 });
  expect(
    restoredForm({ recipients: [{ address: 5 }], scrollPosition: -3 }),
  ).toEqual({ rows: [row("", "")], scrollPosition: 0 });
});
