import { expect, test } from "vitest";
import { classifyHistory, type HistoryEntry } from "./classify";

const ME = "MeAddress";
const OURS = "OurFirst";
const note = (first: string, assets: number, extra: object = {}) => ({
  note: { name: { firstName: first }, assets, ...extra },
});

const base = { txId: "t1", type: "self", amount: 0, fee: 0, timestamp: 100 };

type Case = [string, object, string[], Partial<HistoryEntry>];

const cases: Case[] = [
  [
    "a coinbase note of ours is a received coinbase reward",
    { outputs: [note(OURS, 500, { isCoinbase: true })] },
    [OURS],
    {
      type: "received",
      from: "Coinbase",
      to: ME,
      amount: 500,
      isCoinbase: true,
    },
  ],
  [
    "a payment from someone else counts what came to us",
    {
      inputs: [note("TheirFirst", 900)],
      outputs: [note(OURS, 300), note("TheirFirst", 590)],
      fee: 10,
    },
    [OURS],
    { type: "received", from: "TheirFirst", to: ME, amount: 300, fee: 10 },
  ],
  [
    "spending ours to another is sent, the change is not counted",
    {
      inputs: [note(OURS, 1000)],
      outputs: [note("Payee", 400), note(OURS, 590)],
      fee: 10,
    },
    [OURS],
    { type: "sent", from: ME, to: "Payee", amount: 400 },
  ],
  [
    "spending ours to several others names them Multiple",
    { inputs: [note(OURS, 1000)], outputs: [note("A", 1), note("B", 2)] },
    [OURS],
    { type: "sent", to: "Multiple", amount: 3 },
  ],
  [
    "spending ours only back to ourselves is self with no amount",
    { inputs: [note(OURS, 1000)], outputs: [note(OURS, 990)], fee: 10 },
    [OURS],
    { type: "self", from: ME, to: ME, amount: 0 },
  ],
  [
    "ours recognised by the lock's keys when the owned set is silent",
    { outputs: [note("X", 70, { lock: { pubkeys: [ME] } })] },
    [],
    { type: "received", amount: 70 },
  ],
  [
    "ours recognised by the note data's lock",
    { outputs: [note("X", 71, { noteData: { lock: { pubkeys: [ME] } } })] },
    [],
    { type: "received", amount: 71 },
  ],
  [
    "self without counterparties and a new output is sent with that output's amount",
    { inputs: [note("In", 500)], outputs: [note("In", 100), note("New", 380)] },
    [],
    { type: "sent", from: ME, to: "Multiple", amount: 380 },
  ],
  [
    "received with amount 0 and outputs below the fee shows 0",
    { type: "received", outputs: [note("A", 60), note("B", 40)], fee: 150 },
    [],
    { type: "received", amount: 0 },
  ],
  [
    "received with amount 0 shows the outputs less the fee",
    { type: "received", outputs: [note("A", 600)], fee: 150 },
    [],
    { type: "received", amount: 450 },
  ],
  [
    "self with another counterparty whose key locked an input is received",
    {
      counterparties: ["Them"],
      inputs: [note("In", 5, { lock: { pubkeys: ["Them"] } })],
      outputs: [note("Out", 5)],
    },
    [],
    { type: "received", from: "Them", to: ME, amount: 5 },
  ],
  [
    "self with another counterparty who locked no input is sent to them",
    {
      counterparties: ["Them"],
      inputs: [note("In", 5)],
      outputs: [note("Out", 4)],
    },
    [],
    { type: "sent", from: ME, to: "Them", amount: 4 },
  ],
  [
    "a stated amount is kept as given",
    { type: "received", amount: 42, outputs: [note("A", 600)] },
    [],
    { amount: 42 },
  ],
  [
    "time in seconds becomes milliseconds; memo and height carried",
    { type: "received", timestamp: 7, memo: "rent", blockHeight: 9 },
    [],
    { timestamp: 7000, notes: "rent", blockHeight: 9, status: "confirmed" },
  ],
  [
    "first_name is read like firstName",
    { outputs: [{ note: { name: { first_name: OURS }, assets: 8 } }] },
    [OURS],
    { type: "received", amount: 8 },
  ],
];

test.each(cases)("%s", (_, record, owned, expected) => {
  const [entry] = classifyHistory(ME, {
    transactions: [{ ...base, ...record }],
    ownedFirstNames: owned,
  });
  expect(entry).toMatchObject(expected);
});

test("a deposit found by the bridge hook shows its Base destination", () => {
  const [entry] = classifyHistory(
    ME,
    {
      transactions: [
        { ...base, inputs: [note(OURS, 100)], outputs: [note("Lock", 90)] },
      ],
      ownedFirstNames: [OURS],
    },
    () => ({ destination: "0xBase" }),
  );
  expect(entry).toMatchObject({
    type: "sent",
    to: "0xBase",
    bridge: { destination: "0xBase" },
  });
});
