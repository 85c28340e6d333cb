import { beforeEach, expect, test } from "vitest";
import { cacheEntry } from "./cache";
import { ScriptedClient } from "./testing/scriptedClient";
import { pendingEntry } from "./testing/pendingEntries";
import {
  createWalletData,
  type DataStatus,
  type DataWallet,
} from "./walletData";

const A = "AddressOne";
const B = "AddressTwo";
let now = 1_000_000;
let saves = 0;
let wallets: DataWallet[];
let statuses: DataStatus[];
const quiet = { info: () => {}, warn: () => {} };

const records = {
  find: (id: string) => wallets.find((w) => w.id === id),
  update: (id: string, fields: Partial<DataWallet>) => {
    wallets = wallets.map((w) => (w.id === id ? { ...w, ...fields } : w));
  },
  save: async () => {
    saves += 1;
  },
};

function service(v0: ScriptedClient, v1 = new ScriptedClient("v1")) {
  return createWalletData({
    rpc: (version) => (version === "v0" ? v0 : v1),
    records,
    now: () => now,
    log: quiet,
    onStatus: (s) => statuses.push(s),
  });
}

beforeEach(() => {
  now = 1_000_000;
  saves = 0;
  statuses = [];
  wallets = [
    { id: "w", addresses: [A, B], currentAddressIndex: 0, balance: 0 },
  ];
});

const balanceOf = (nicks: number) =>
  new ScriptedClient("v0", { getNotes: () => ({ nicks }) });

test.each([
  [29_000, 0],
  [30_000, 1],
  [31_000, 1],
])("a balance cached %i ms ago makes %i requests", async (age, requests) => {
  const v0 = balanceOf(9);
  const data = service(v0);
  expect(await data.fetchBalance("w")).toEqual({ ok: true, value: 9 });
  now += age;
  v0.calls = [];
  expect((await data.fetchBalance("w")).ok).toBe(true);
  expect(v0.calls.length).toBe(requests);
});

test("an entry of another cache version is not trusted; force skips a fresh one", async () => {
  const entry = cacheEntry("balance", 5, now);
  wallets[0]!.cachedData = {
    balance: { ...entry, metadata: { ...entry.metadata, version: 3 } },
  };
  const v0 = balanceOf(9);
  const data = service(v0);
  expect(await data.fetchBalance("w")).toEqual({ ok: true, value: 9 });
  expect(await data.fetchBalance("w", true)).toEqual({ ok: true, value: 9 });
  expect(v0.calls.length).toBe(2);
  expect(wallets[0]).toMatchObject({
    balance: 9,
    cachedData: {
      balance: { data: 9, metadata: { version: 4, expiresAt: now + 30_000 } },
    },
  });
  expect(saves).toBe(2);
});

test("the notes of every address, in address order, in one list", async () => {
  const v1 = new ScriptedClient("v1", {
    getNotesByAddress: (p) => [{ of: (p as { address: string }).address }],
  });
  const data = service(balanceOf(0), v1);
  expect(await data.fetchNotes("w")).toEqual({
    ok: true,
    value: [{ of: A }, { of: B }],
  });
  expect(wallets[0]!.notes).toEqual([{ of: A }, { of: B }]);
  now += 59_000;
  await data.fetchNotes("w");
  expect(v1.calls.length).toBe(2);
});

test("a failure keeps the loaded data, sets the status error and reaches the caller", async () => {
  wallets[0]!.balance = 77;
  const v0 = new ScriptedClient("v0", { getNotes: () => ({ nicks: -1 }) });
  const data = service(v0);
  expect(await data.fetchBalance("w")).toEqual({
    ok: false,
    error: "Invalid balance response",
  });
  expect(wallets[0]!.balance).toBe(77);
  expect(statuses).toEqual([
    { isLoading: true, error: null },
    { isLoading: false, error: "Invalid balance response" },
  ]);
  expect(await data.fetchBalance("nope")).toEqual({
    ok: false,
    error: "Wallet not found",
  });
});

test("history: classified, cached 300 s, pending entries in a block pruned with the notes they spent", async () => {
  wallets[0]!.pendingTransactions = [
    pendingEntry({ txId: "done", inputNotes: ["a/1"] }),
    pendingEntry({ txId: "waiting", inputNotes: ["b/2"] }),
  ];
  wallets[0]!.notes = [
    { firstName: "a", lastName: "1" },
    { firstName: "b", lastName: "2" },
    { firstName: "c", lastName: "3" },
  ];
  const v0 = new ScriptedClient("v0", {
    getTransactionsByAddress: () => ({
      transactions: [
        { txId: "done", type: "received", amount: 5, timestamp: 1 },
      ],
      ownedFirstNames: [],
    }),
  });
  const data = service(v0);
  const history = await data.fetchTransactions("w");
  expect(
    history.ok && history.value.map((e) => [e.txId, e.type, e.amount]),
  ).toEqual([["done", "received", 5]]);
  expect(wallets[0]!.pendingTransactions).toEqual([
    pendingEntry({ txId: "waiting", inputNotes: ["b/2"] }),
  ]);
  // The spent note is gone at once; the one a waiting payment spends stays reserved.
  expect(wallets[0]!.notes).toEqual([
    { firstName: "b", lastName: "2" },
    { firstName: "c", lastName: "3" },
  ]);
  now += 299_000;
  await data.fetchTransactions("w");
  expect(v0.calls.length).toBe(1);
});

test("a cached history from the older classification (self with an amount) is refetched", async () => {
  wallets[0]!.cachedData = {
    transactions: cacheEntry(
      "transactions",
      [{ txId: "x", type: "self", amount: 3 }],
      now,
    ),
  };
  const v0 = new ScriptedClient("v0", {
    getTransactionsByAddress: () => ({ transactions: [], ownedFirstNames: [] }),
  });
  expect(await service(v0).fetchTransactions("w")).toEqual({
    ok: true,
    value: [],
  });
  expect(v0.calls.length).toBe(1);
});

test("refreshing stops after a failed balance and reports nothing to the caller", async () => {
  const v1 = new ScriptedClient("v1", { getNotesByAddress: () => [] });
  const failing = new ScriptedClient("v0", {});
  await service(failing, v1).refreshWallet("w");
  expect(v1.calls.length).toBe(0);
  await service(balanceOf(3), v1).refreshWallet("w");
  expect(v1.calls.length).toBe(2);
});
