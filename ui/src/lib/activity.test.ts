import { expect, test } from "vitest";
import {
  activityList,
  historyCard,
  pendingTotal,
  recentActivity,
  shownBalance,
  unreadablePendingNote,
} from "./activity";
import { historyShortAddress } from "./amounts";
import { pendingEntry } from "../chain/testing/pendingEntries";

const NOCK = 65536;

test("a pending payment is taken off the shown balance with its fee", () => {
  const pending = [
    pendingEntry({ txId: "p", totalAmount: 3 * NOCK, fee: 1000 }),
  ];
  expect(pendingTotal(pending)).toBe(3 * NOCK + 1000);
  expect(shownBalance(10 * NOCK, pending)).toBe(7 * NOCK - 1000);
  expect(shownBalance(NOCK, pending)).toBe(0);
});

test("pending entries come first even when older, and are not listed twice", () => {
  const rows = recentActivity(
    [
      pendingEntry({
        txId: "p",
        totalAmount: 5,
        fee: 1,
        timestamp: 1,
        recipients: [{ address: "Payee", amount: 5 }],
      }),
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

const ME = "MyAddress1234567";
const card = (entry: Record<string, unknown>, now = 0) =>
  historyCard({ item: { ...entry, isPending: false } as never }, ME, now);

test.each([
  [
    { type: "received", from: "Them", isCoinbase: true },
    "Coinbase Reward",
    "+",
    undefined,
  ],
  [
    { type: "received", from: "Them123456789" },
    "Received",
    "+",
    "From: Them12...456789",
  ],
  [{ type: "self", from: ME, to: ME }, "Consolidation", "", undefined],
  [{ type: "sent", to: "Payee" }, "Sent", "-", "To: Payee"],
  [
    { type: "sent", to: "0xBase", bridge: { destination: "0xBase" } },
    "Bridge to Base",
    "-",
    "To Base: 0xBase",
  ],
  [{ from: ME, to: ME }, "Consolidation", "", undefined],
  [{ from: "Them", to: ME }, "Received", "+", "From: Them"],
  [{ from: ME, to: "Payee" }, "Sent", "-", "To: Payee"],
])("history card of %o: %s", (entry, title, sign, counterparty) => {
  const c = card({ txId: "t", amount: 1, fee: 0, timestamp: 0, ...entry });
  expect([c.title, c.sign]).toEqual([title, sign]);
  expect(
    c.counterparty &&
      `${c.counterparty.label}: ${historyShortAddress(c.counterparty.text)}`,
  ).toBe(counterparty);
});

test("a pending payment is listed first in the route data's shape, with its shown status", () => {
  const pending = pendingEntry({
    txId: "p",
    totalAmount: 5,
    fee: 1,
    timestamp: 1000,
    fromAddress: ME,
    recipients: [{ address: "Payee", amount: 5 }],
    submissionStatus: "acknowledged",
    signedTx: "secret-free but large",
    inputNotes: ["a/b"],
  });
  const [first, second] = activityList(
    [pending],
    [{ txId: "h", type: "received", amount: 2, fee: 0, timestamp: 9e12 }],
  );
  expect(first!.item).toEqual({
    txId: "p",
    amount: 5,
    fee: 1,
    timestamp: 1000,
    bridge: undefined,
    from: ME,
    to: "Payee",
    type: "sent",
    status: "acknowledged",
    isPending: true,
  });
  expect(second!.item.txId).toBe("h");
  expect(historyCard(first!, ME, 1000 + 60_000).status?.label).toBe(
    "Submitted",
  );
  expect(historyCard(first!, ME, 1000 + 30 * 60_000).status?.label).toBe(
    "Failed?",
  );
  // The home screen opens the same item.
  expect(recentActivity([pending], [])[0]!.item).toEqual(first!.item);
});

test("stored pending entries that did not read are mentioned, counted, without alarm", () => {
  expect(unreadablePendingNote(0)).toBe("");
  expect(unreadablePendingNote(1)).toBe(
    "1 saved pending entry could not be read and is not listed. The wallet file keeps it unchanged.",
  );
  expect(unreadablePendingNote(3)).toBe(
    "3 saved pending entries could not be read and are not listed. The wallet file keeps them unchanged.",
  );
});
