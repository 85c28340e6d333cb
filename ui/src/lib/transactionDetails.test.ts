import { expect, test } from "vitest";
import { err, ok } from "../core/result";
import {
  DETAILS_TEXTS,
  detailsShort,
  timestampText,
  transactionView,
  walletTransactionFile,
} from "./transactionDetails";

const OWN = "OWNADDRESSOWNADDRESS";
const pending = {
  txId: "T1",
  recipients: [{ address: "PAYEE", amount: 5 }],
  totalAmount: 5,
  fee: 99,
  timestamp: 1_700_000_000_000,
  fromAddress: OWN,
  signedTx: "AAAA",
  inputNotes: ["a/b"],
  submitAttempts: 1,
  lastSubmitError: "boom",
};

test("the live pending entry wins over the row passed in, and history supplies the height", () => {
  const wallet = { addresses: [OWN], pendingTransactions: [pending] };
  const view = transactionView({ txId: "T1", amount: 1, fee: 1 }, wallet)!;
  expect(view).toMatchObject({
    kind: "sent",
    title: "Sent",
    amount: 5,
    fee: 99,
    from: OWN,
    to: "PAYEE",
  });
  expect(view.pending?.lastSubmitError).toBe("boom");

  const confirmed = transactionView(
    { txId: "T1", amount: 5, fee: 99, from: "X", to: OWN },
    {
      addresses: [OWN],
      transactions: [
        { txId: "T1", blockHeight: 12, type: "received", from: "X", to: OWN },
      ],
    },
  )!;
  expect(confirmed).toMatchObject({
    kind: "received",
    blockHeight: 12,
    title: "Received",
  });
  expect(confirmed.pending).toBeUndefined();
});

test.each([
  [{ txId: "a", type: "self" }, "Consolidation"],
  [{ txId: "a", from: OWN, to: OWN }, "Consolidation"],
  [{ txId: "a", from: "X", to: OWN }, "Received"],
  [{ txId: "a", from: OWN, to: "X" }, "Sent"],
  [
    { txId: "a", type: "sent", bridge: { destination: "0xabc" } },
    "Bridge to Base",
  ],
])("%j reads %s", (passed, title) => {
  expect(transactionView(passed, { addresses: [OWN] })?.title).toBe(title);
});

test.each([
  ["abcdefghijklmnop", "abcdefghijklmnop"],
  ["abcdefghijklmnopq", "abcdefgh...jklmnopq"],
])("%s shortens to %s", (text, short) => {
  expect(detailsShort(text)).toBe(short);
});

test.each([
  [new Date(2026, 11, 14, 9, 5, 7).getTime(), "12/14/2026, 09:05:07"],
  [new Date(2026, 11, 14, 21, 5, 7).getTime() / 1000, "12/14/2026, 21:05:07"],
  ["x", "Invalid date"],
  [Number.NaN, "Invalid date"],
  [1e20, "Invalid date"],
])("timestamp %s reads %s", (value, text) => {
  expect(timestampText(value)).toBe(text);
});

test("the saved file is the wallet form, named by id and by how fully it is signed", async () => {
  const wallet = btoa("\x01\x02\xff");
  const deps = (signed: boolean[]) => ({
    toWalletTxJam: async () => ok(wallet),
    inspectTxJam: async () =>
      ok({ spends: signed.map((s) => ({ isFullySigned: s })) }),
  });
  const full = await walletTransactionFile(pending, deps([true, true]));
  expect(full).toEqual(
    ok({ name: "T1.tx", bytes: new Uint8Array([1, 2, 255]) }),
  );
  const partial = await walletTransactionFile(pending, deps([true, false]));
  expect(partial.ok && partial.value.name).toBe("T1.psnt");
  expect(
    await walletTransactionFile({ ...pending, signedTx: "" }, deps([true])),
  ).toEqual(err(DETAILS_TEXTS.noPayload));
  expect(
    await walletTransactionFile(pending, {
      ...deps([true]),
      toWalletTxJam: async () => err("x"),
    }),
  ).toEqual(err(DETAILS_TEXTS.prepareFailed));
  expect(
    await walletTransactionFile(pending, {
      ...deps([true]),
      inspectTxJam: async () => err("x"),
    }),
  ).toEqual(err(DETAILS_TEXTS.inspectFailed));
});
