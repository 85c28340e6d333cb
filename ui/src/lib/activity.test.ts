import { expect, test } from "vitest";
import { pendingTotal, recentActivity, shownBalance } from "./activity";

const NOCK = 65536;

test("a pending payment is taken off the shown balance with its fee", () => {
  const pending = [
    { txId: "p", totalAmount: 3 * NOCK, fee: 1000, status: "acknowledged" },
  ];
  expect(pendingTotal(pending)).toBe(3 * NOCK + 1000);
  expect(shownBalance(10 * NOCK, pending)).toBe(7 * NOCK - 1000);
  expect(shownBalance(NOCK, pending)).toBe(0);
});

test("pending entries come first even when older, and are not listed twice", () => {
  const rows = recentActivity(
    [
      {
        txId: "p",
        totalAmount: 5,
        fee: 1,
        timestamp: 1,
        recipients: [{ address: "Payee" }],
      },
    ],
    [
      {
        txId: "new",
        type: "received",
        from: "Them",
        amount: 9,
        fee: 0,
        timestamp: 99,
        isCoinbase: false,
      },
      {
        txId: "p",
        type: "sent",
        to: "Payee",
        amount: 5,
        fee: 1,
        timestamp: 50,
        isCoinbase: false,
      },
      {
        txId: "cb",
        type: "received",
        from: "Coinbase",
        amount: 3,
        fee: 0,
        timestamp: 9,
        isCoinbase: true,
      },
      {
        txId: "own",
        type: "self",
        from: "Me",
        to: "Me",
        amount: 0,
        fee: 1,
        timestamp: 8,
        isCoinbase: false,
      },
    ],
  );
  expect(
    rows.map((r) => [r.txId, r.kind, r.label, r.counterparty, r.isPending]),
  ).toEqual([
    ["p", "sent", "To:", "Payee", true],
    ["new", "received", "From:", "Them", false],
    ["cb", "received", "Coinbase Reward", undefined, false],
    ["own", "self", "Own:", "Me", false],
  ]);
});

test("ten rows at most", () => {
  const history = Array.from({ length: 14 }, (_, i) => ({
    txId: `t${i}`,
    amount: 1,
    fee: 0,
    timestamp: i,
  }));
  expect(recentActivity([], history)).toHaveLength(10);
});
