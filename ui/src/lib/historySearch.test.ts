import { expect, test } from "vitest";
import { activityList, historyCard } from "./activity";
import { matches, type HistoryFilter } from "./historySearch";
import { pendingEntry } from "../chain/testing/pendingEntries";

const NOCK = 65536;
const ME = "MyAddress";
const cards = activityList(
  [
    pendingEntry({
      txId: "pend1",
      totalAmount: 2 * NOCK,
      fee: 1,
      timestamp: 0,
      fromAddress: ME,
      recipients: [{ address: "PayeeAddr", amount: 2 * NOCK }],
    }),
  ],
  [
    {
      txId: "cb1",
      type: "received",
      from: "Coinbase",
      to: ME,
      amount: 3 * NOCK,
      fee: 0,
      isCoinbase: true,
    },
    {
      txId: "in1",
      type: "received",
      from: "FriendAddr",
      to: ME,
      amount: 1234.5 * NOCK,
      fee: 0,
      notes: "Rent for March",
    },
    {
      txId: "out1",
      type: "sent",
      from: ME,
      to: "ShopAddr",
      amount: 1,
      fee: 10,
    },
    { txId: "own1", type: "self", from: ME, to: ME, amount: 0, fee: 10 },
  ],
).map((listed) => historyCard(listed, ME, 0));

const found = (filter: HistoryFilter, query: string) =>
  cards.filter((c) => matches(c, filter, query)).map((c) => c.item.txId);

test.each([
  ["all", "", ["pend1", "cb1", "in1", "out1", "own1"]],
  ["received", "", ["cb1", "in1"]],
  ["sent", "", ["pend1", "out1"]],
  ["self", "", ["own1"]],
  ["coinbase", "", ["cb1"]],
  ["pending", "", ["pend1"]],
  ["all", "friendaddr", ["in1"]],
  ["all", "  SHOPADDR ", ["out1"]],
  ["all", "OUT1", ["out1"]],
  ["all", "rent for", ["in1"]],
  ["all", "1,234.5", ["in1"]],
  ["all", "1234.50", ["in1"]],
  ["all", "0.0000152587890625", ["out1"]],
  ["all", "payee", ["pend1"]],
  ["sent", "friend", []],
  ["received", "nothing like it", []],
] as [HistoryFilter, string, string[]][])(
  "filter %s, search %j finds %j",
  (filter, query, ids) => {
    expect(found(filter, query)).toEqual(ids);
  },
);
