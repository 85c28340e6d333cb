import { describe, expect, test } from "vitest";
import {
  INVALID_BALANCE,
  INVALID_MEMPOOL,
  INVALID_TIP,
  getBalance,
  getBlockchainMetrics,
  getNotes,
  getNotesByAddress,
  getRawHistory,
  getTipHeight,
  getTransaction,
  isTransactionInMempool,
  ping,
} from "./reads";
import type { RpcVersion } from "./rpc";
import { ScriptedClient } from "./testing/scriptedClient";

const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const v0 = (answers: ScriptedClient["answers"]) =>
  new ScriptedClient("v0", answers);
const v1 = (answers: ScriptedClient["answers"]) =>
  new ScriptedClient("v1", answers);

describe("balance", () => {
  test.each([
    [-1, INVALID_BALANCE],
    [1.5, INVALID_BALANCE],
    [2 ** 53, INVALID_BALANCE],
    ["5", INVALID_BALANCE],
    [null, INVALID_BALANCE],
    [undefined, INVALID_BALANCE],
  ])("nicks %s is refused", async (nicks, text) => {
    const client = v0({ getNotes: () => ({ nicks }) });
    expect(await getBalance(client, ADDRESS)).toEqual({
      ok: false,
      error: text,
    });
  });

  test.each([0, 1, 2 ** 53 - 1])("nicks %s is taken", async (nicks) => {
    const client = v0({ getNotes: () => ({ nicks, notes: [] }) });
    expect(await getBalance(client, ADDRESS)).toEqual({
      ok: true,
      value: nicks,
    });
    expect(client.calls).toEqual([
      { method: "getNotes", params: { address: ADDRESS } },
    ]);
  });
});

test.each([
  ["getBalance", () => getBalance(v1({}), ADDRESS)],
  ["getNotes", () => getNotes(v1({}), ADDRESS)],
  ["getTransactions", () => getRawHistory(v1({}), ADDRESS)],
  ["getTransaction", () => getTransaction(v1({}), "tx")],
  ["getBlockchainMetrics", () => getBlockchainMetrics(v1({}))],
])("%s refuses the version-1 client", async (name, run) => {
  expect(await run()).toEqual({
    ok: false,
    error: `${name} is only supported by RPC v0. Use rpc.request() directly for RPC v1 endpoints.`,
  });
});

test("notes by address need the version-1 client", async () => {
  expect(await getNotesByAddress(v0({}), ADDRESS)).toEqual({
    ok: false,
    error: "getNotesByAddress requires RPC v1. Use getRPCClientV1().",
  });
  expect(
    await getNotesByAddress(v1({ getNotesByAddress: () => null }), ADDRESS),
  ).toEqual({
    ok: true,
    value: [],
  });
});

test.each([
  [{ height: 12 }, { ok: true, value: 12 }],
  [{}, { ok: false, error: INVALID_TIP }],
  [{ height: -3 }, { ok: false, error: INVALID_TIP }],
  [null, { ok: false, error: INVALID_TIP }],
])("tip answer %j", async (answer, expected) => {
  const client = v1({ getTip: () => answer });
  expect(await getTipHeight(client)).toEqual(expected);
  expect(client.calls[0]!.params).toEqual({ includeTransactions: false });
});

test("a transaction read fills the defaults of what the provider leaves out", async () => {
  const client = v0({
    getTransactionById: () => ({ sender: "a", recipient: "b", memo: "hi" }),
  });
  const read = await getTransaction(client, "tx1", () => 5_000_000);
  expect(read).toEqual({
    ok: true,
    value: expect.objectContaining({
      txId: "tx1",
      from: "a",
      to: "b",
      amount: 0,
      fee: 0,
      timestamp: 5_000,
      status: "pending",
      confirmations: 0,
      notes: "hi",
    }),
  });
});

describe("mempool", () => {
  const reject = (message: string) => () => {
    throw new Error(message);
  };
  test.each([
    [() => ({ transaction: { id: "tx1" } }), { ok: true, value: true }],
    [reject("Transaction not found in mempool"), { ok: true, value: false }],
    [
      () => ({ transaction: { id: "tx2" } }),
      { ok: false, error: INVALID_MEMPOOL },
    ],
    [() => ({}), { ok: false, error: INVALID_MEMPOOL }],
    [reject("HTTP 500: down"), { ok: false, error: "HTTP 500: down" }],
  ])("answer %#", async (answer, expected) => {
    const client = v1({ getMempoolTransactionByTxid: answer });
    expect(await isTransactionInMempool(client, "tx1")).toEqual(expected);
    expect(client.calls[0]!.params).toEqual({ transactionId: "tx1" });
  });
});

const pingCases: [RpcVersion, ScriptedClient["answers"], boolean][] = [
  ["v1", { getTip: () => ({ height: 0 }) }, true],
  ["v1", { getTip: () => null }, false],
  ["v0", { getBlockchainMetrics: () => ({ blockHeight: 4 }) }, true],
  ["v0", { getBlockchainMetrics: () => ({}) }, false],
  ["v0", {}, false],
];
test.each(pingCases)("ping on %s %#", async (version, answers, up) => {
  expect(await ping(new ScriptedClient(version, answers))).toBe(up);
});
