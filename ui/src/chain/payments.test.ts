import { beforeEach, expect, test } from "vitest";
import { err, ok, type Result } from "../core/result";
import { createNockchainClient, serviceUnavailable } from "./grpc";
import {
  createPayments,
  TEXTS,
  type PaymentDeps,
  type PaymentWallet,
} from "./payments";
import { shownStatus } from "./pending";
import type { SignedPayment } from "./signing";
import { createSubmitter } from "./submit";
import { ScriptedClient } from "./testing/scriptedClient";
import { NETWORK } from "./testing/scriptedProvider";
import { ACK, htmlPage, Relay, sendAnswer } from "./testing/relay";
import type { VaultSend } from "../vault/types";

// The submission runs through the real gRPC-web client, routing and answer normaliser; the
// signature and the kit's reading of the raw form are scripted here (the devnet tests use the
// real core for both).
const NOTE = { firstName: "f1", lastName: "l1", assets: 5000, version: 1 };
const SIGNED: SignedPayment = {
  signedTx: "V0FMTEVU",
  feePaid: 300,
  txId: "TX1",
  inputNotes: ["f1/l1"],
};
const PAY = [{ address: "Recipient", amount: 1000 }];
let now = 1_000_000;
let wallets: PaymentWallet[];
let unlocked: boolean;
let relay: Relay;
let signings: number;
let signGate: Promise<void> | null;
let refreshed: string[];
let v1: ScriptedClient;

const vault: VaultSend = async (message) =>
  (message.type === "vault:toRawTxJam"
    ? { success: true, data: "UkFX" }
    : { success: false, error: "unexpected" }) as never;

const request = {
  txId: { belt1: { value: "1" } },
  rawTx: { version: { value: 1 }, spends: [] },
};

function payments(overrides: Partial<PaymentDeps> = {}) {
  const submitter = createSubmitter({
    vault,
    loadKit: async () => ({
      rawTxSendRequest: () => ok({ txId: "TX1", request, spends: [] }),
    }),
    client: () => createNockchainClient(NETWORK, relay.fetch),
  });
  return createPayments({
    records: {
      find: (id) => wallets.find((w) => w.id === id),
      update: (id, fields) => {
        wallets = wallets.map((w) => (w.id === id ? { ...w, ...fields } : w));
      },
      save: async () => {},
    },
    session: {
      isUnlocked: () => unlocked,
      activeWallet: () => wallets[0] ?? null,
    },
    sign: async (): Promise<Result<SignedPayment>> => {
      signings += 1;
      if (signGate) await signGate;
      return ok({ ...SIGNED });
    },
    submit: (tx) => submitter.submitKeyproofV1Transaction(tx),
    rpcV1: () => v1,
    refreshAfterSend: async (id) => {
      refreshed.push(id);
      return ok(undefined);
    },
    now: () => now,
    log: { info: () => {}, warn: () => {} },
    ...overrides,
  });
}

const entry = () => wallets[0]!.pendingTransactions![0]!;

beforeEach(() => {
  now = 1_000_000;
  unlocked = true;
  relay = new Relay();
  signings = 0;
  signGate = null;
  refreshed = [];
  v1 = new ScriptedClient("v1", {
    getTransactionSubmission: () => {
      throw new Error("not tracked");
    },
  });
  wallets = [{ id: "w", addresses: ["Mine"], notes: [NOTE] }];
});

test.each([
  ["locked", () => (unlocked = false), PAY, TEXTS.locked],
  ["no wallet", () => (wallets = []), PAY, TEXTS.noWallet],
  ["no address", () => (wallets[0]!.addresses = []), PAY, TEXTS.noAddress],
  ["watch-only", () => (wallets[0]!.watchOnly = true), PAY, TEXTS.watchOnly],
  [
    "zero amount",
    () => {},
    [{ address: "R", amount: 0 }],
    "Invalid payment amount",
  ],
  [
    "fractional amount",
    () => {},
    [{ address: "R", amount: 1.5 }],
    "Invalid payment amount",
  ],
  ["no recipient", () => {}, [], TEXTS.noRecipient],
])("%s: refused before signing", async (_name, arrange, pay, text) => {
  arrange();
  const sent = await payments().sendTransaction(pay);
  expect(sent).toEqual(err(text));
  expect(signings).toBe(0);
  expect(relay.sent).toHaveLength(0);
});

test("a bridge deposit with private outputs is refused", async () => {
  const sent = await payments().sendTransaction(
    [{ address: "R", amount: 5, bridgeEvmAddress: "0xabc" }],
    "standard",
    undefined,
    { privateOutputs: true },
  );
  expect(sent).toEqual(err(TEXTS.bridgePrivate));
});

test("a second send while the first is signing is refused", async () => {
  let release!: () => void;
  signGate = new Promise((done) => (release = done));
  relay.answers = [ACK];
  const service = payments();
  const first = service.sendTransaction(PAY);
  expect(await service.sendTransaction(PAY)).toEqual(err(TEXTS.busy));
  release();
  expect((await first).ok).toBe(true);
});

test("a relay answering 502 with HTML: recorded, 1 attempt, the status-14 text; resubmission clears it", async () => {
  relay.answers = [htmlPage(502)];
  const service = payments();
  const sent = await service.sendTransaction(PAY);
  expect(sent).toEqual(err(serviceUnavailable(502)));
  expect(entry()).toMatchObject({
    txId: "TX1",
    submitAttempts: 1,
    lastSubmitError: serviceUnavailable(502),
    submissionStatus: "unknown",
    inputNotes: ["f1/l1"],
    totalAmount: 1000,
    fee: 300,
    fromAddress: "Mine",
  });
  // Its note stays reserved: nothing is left to pay with.
  expect(await service.sendTransaction(PAY)).toEqual(err(TEXTS.allReserved));

  relay.answers = [ACK];
  now += 5_000;
  expect(await service.resubmitPendingTransaction("w", "TX1")).toEqual(
    ok(undefined),
  );
  expect(entry()).toMatchObject({
    submitAttempts: 2,
    lastSubmitError: null,
    submissionStatus: "acknowledged",
    lastSubmittedAt: now,
  });
  expect(shownStatus(entry(), now).label).toBe("Submitted");
  expect(relay.sent[0]).toEqual(relay.sent[1]);
});

test.each([
  [
    "a refusal in an OK body",
    () =>
      sendAnswer({
        case: "error",
        value: {
          code: 1,
          message: "Invalid request: tx_id is required",
        } as never,
      }),
    "Invalid request: tx_id is required (code 1)",
  ],
  [
    "an OK body without a result",
    () => sendAnswer({ case: undefined }),
    "Transaction service returned no result",
  ],
])("%s is a failure, never Submitted", async (_name, answer, text) => {
  relay.answers = [answer];
  expect(await payments().sendTransaction(PAY)).toEqual(err(text));
  expect(entry().submissionStatus).toBe("unknown");
  expect(entry().lastSubmitError).toBe(text);
  expect(refreshed).toEqual([]);
});

test("a success records, submits, then refreshes notes and balance", async () => {
  relay.answers = [ACK];
  expect(await payments().sendTransaction(PAY)).toEqual(
    ok({ signedTx: SIGNED.signedTx, feePaid: 300, txId: "TX1" }),
  );
  expect(entry()).toMatchObject({
    submitAttempts: 1,
    submissionStatus: "acknowledged",
  });
  expect(refreshed).toEqual(["w"]);
});

test("the provider's tracked status replaces the acknowledgement", async () => {
  relay.answers = [ACK];
  v1.answers.getTransactionSubmission = () => ({
    tracked: true,
    checkFailed: false,
    status: "accepted",
  });
  await payments().sendTransaction(PAY);
  expect(entry().submissionStatus).toBe("accepted");
});

test("a submission answering another id is not accepted as this one", async () => {
  relay.answers = [ACK];
  const service = payments({
    submit: async () => ok("OTHER"),
  });
  expect(await service.sendTransaction(PAY)).toEqual(err(TEXTS.otherId));
  expect(entry()).toMatchObject({
    submitAttempts: 1,
    lastSubmitError: TEXTS.otherId,
  });
});

test("a kept preview whose input is now reserved is refused", async () => {
  wallets[0]!.pendingTransactions = [
    { ...SIGNED, inputNotes: ["f1/l1"], txId: "OLD" } as never,
  ];
  const sent = await payments().sendTransaction(PAY, "standard", {
    ...SIGNED,
    signedTx: SIGNED.signedTx,
  });
  expect(sent).toEqual(err(TEXTS.inputsChanged));
});

test("resubmission needs the wallet, the entry and its payload", async () => {
  const service = payments();
  expect(await service.resubmitPendingTransaction("x", "TX1")).toEqual(
    err(TEXTS.walletNotFound),
  );
  expect(await service.resubmitPendingTransaction("w", "TX1")).toEqual(
    err(TEXTS.pendingNotFound),
  );
  wallets[0]!.pendingTransactions = [{ txId: "TX1", signedTx: "" } as never];
  expect(await service.resubmitPendingTransaction("w", "TX1")).toEqual(
    err(TEXTS.noPayload),
  );
});

test("a status refresh stores status and mempool, clears a settled error, and clears a failed mempool check", async () => {
  wallets[0]!.pendingTransactions = [
    { txId: "A", lastSubmitError: "boom", mempoolPresent: true } as never,
    {
      txId: "B",
      lastSubmitError: "kept",
      submissionStatus: "rejected",
    } as never,
  ];
  v1.answers = {
    getTransactionSubmission: (p) => {
      if ((p as { txId: string }).txId === "B") throw new Error("down");
      return { status: "acknowledged" };
    },
    getMempoolTransactionByTxid: (p) => {
      const id = (p as { transactionId: string }).transactionId;
      if (id === "A") throw new Error("down");
      return { transaction: { id } };
    },
  };
  now = 42;
  await payments().refreshSubmissionStatus("w");
  const [a, b] = wallets[0]!.pendingTransactions!;
  expect(a).toMatchObject({
    submissionStatus: "acknowledged",
    lastSubmitError: null,
    mempoolPresent: undefined,
    mempoolCheckedAt: 42,
  });
  expect(b).toMatchObject({
    submissionStatus: "rejected",
    lastSubmitError: "kept",
    mempoolPresent: true,
  });
});

test("clearing an entry releases its notes", async () => {
  wallets[0]!.pendingTransactions = [{ ...SIGNED, txId: "TX1" } as never];
  const service = payments();
  await service.deletePendingTransaction("w", "TX1");
  expect(wallets[0]!.pendingTransactions).toEqual([]);
  relay.answers = [ACK];
  expect((await service.sendTransaction(PAY)).ok).toBe(true);
});

test("a payment seen in a block takes the notes it spent with it; clearing one does not", async () => {
  const other = { firstName: "f2", lastName: "l2", assets: 7000, version: 1 };
  wallets[0]!.notes = [NOTE, other];
  wallets[0]!.pendingTransactions = [{ ...SIGNED, txId: "TX1" } as never];
  await payments().confirmPendingTransactions("w", ["TX1"]);
  expect(wallets[0]!.pendingTransactions).toEqual([]);
  expect(wallets[0]!.notes).toEqual([other]);

  wallets[0]!.notes = [NOTE, other];
  wallets[0]!.pendingTransactions = [{ ...SIGNED, txId: "TX1" } as never];
  await payments().deletePendingTransaction("w", "TX1");
  expect(wallets[0]!.notes).toEqual([NOTE, other]);
});
