// A payment end to end against the real local provider: the real vault core plans and signs it,
// it is recorded pending, submitted over gRPC-web through the signed-in transport
// ("Submitted"), mined, and the poller removes it and reloads the balance. (The relay's 502 is
// covered by submit.devnet.test.ts and, through the whole send, by payments.test.ts.)
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import type { VaultEngine } from "../vault/engine";
import { loadNodeCore } from "../vault/testing/node-modules";
import type { VaultSend } from "../vault/types";
import { createChainAccess } from "./access";
import { createNockchainClient } from "./grpc";
import { createClientKit } from "./kit";
import { createPayments, type PaymentWallet } from "./payments";
import { shownStatus } from "./pending";
import { createPendingPoller } from "./pendingPoller";
import { getTipHeight } from "./reads";
import { loadNodeChain } from "./testing/chainModule";
import { parseSendRequest } from "./sendKit";
import { createSignedTransaction } from "./signing";
import { createSubmitter } from "./submit";
import {
  ADDRESS,
  Devnet,
  vaultWithPhrase,
  withCookies,
} from "./testing/devnet";
import { MemoryCredentials, TestWallets } from "./testing/scriptedProvider";
import { chainVault } from "./vaultPort";
import { createWalletData, type DataWallet } from "./walletData";

const NOCK = 65536;
const OTHER = "3Vx3AdXTAAY5ooQ3geNq6p4AtzrhJLWymrj77oV6zgdfwNGJnT1KCW2";
let devnet: Devnet;
let engine: VaultEngine;

beforeAll(async () => {
  for (const level of ["info", "warn", "error"] as const)
    vi.spyOn(console, level).mockImplementation(() => {});
  devnet = await Devnet.start();
  engine = await vaultWithPhrase();
});

afterAll(() => devnet?.stop());

function app() {
  let wallet: DataWallet & PaymentWallet = {
    id: "vault-main",
    addresses: [ADDRESS],
    currentAddressIndex: 0,
    balance: 0,
  };
  const send: VaultSend = (message) => engine.handleVaultMessage(message);
  const access = createChainAccess({
    network: devnet.network,
    vault: chainVault(send),
    wallets: new TestWallets(ADDRESS),
    storage: new MemoryCredentials(),
    pageOrigin: "quillory://localhost",
    fetch: withCookies(new Map()),
    pause: async () => {},
  });
  const records = {
    find: (id: string) => (id === wallet.id ? wallet : undefined),
    update: (_id: string, fields: object) => {
      wallet = { ...wallet, ...fields };
    },
    save: async () => {},
  };
  const data = createWalletData({ rpc: (v) => access.rpc(v), records });
  const client = createNockchainClient(
    devnet.network,
    access.fetchAuthenticatedRpc,
  );
  const submitter = createSubmitter({
    vault: send,
    loadKit: async () => {
      const core = await loadNodeCore();
      return { rawTxSendRequest: (raw) => parseSendRequest(core, raw) };
    },
    client: () => client,
  });
  const chainHeight = async () => {
    const tip = await getTipHeight(access.rpc("v1"));
    return tip.ok ? tip.value : null;
  };
  const payments = createPayments({
    records: records as never,
    session: { isUnlocked: () => true, activeWallet: () => wallet },
    sign: (_w, notes, recipients, options) =>
      createSignedTransaction(
        { vault: send, chainHeight },
        "main",
        notes,
        recipients,
        options,
      ),
    submit: (tx) => submitter.submitKeyproofV1Transaction(tx),
    rpcV1: () => access.rpc("v1"),
    refreshAfterSend: async (id) => {
      const notes = await data.fetchNotes(id, true);
      return notes.ok ? data.fetchBalance(id, true) : notes;
    },
  });
  const poller = createPendingPoller({
    activeWallet: () => wallet,
    payments,
    rpcV0: () => access.rpc("v0"),
    refreshConfirmed: async (id) => {
      await data.fetchBalance(id, true);
      await data.fetchNotes(id, true);
    },
    repeat: () => () => {},
  });
  return { payments, poller, data, current: () => wallet };
}

test("a payment is recorded, submitted, mined, seen by the poller and removed", async () => {
  await devnet.fund(ADDRESS, 100 * NOCK);
  const { payments, poller, data, current } = app();
  expect((await data.fetchNotes("vault-main")).ok).toBe(true);

  const sent = await payments.sendTransaction([
    { address: OTHER, amount: 2 * NOCK },
  ]);
  expect(sent.ok).toBe(true);
  if (!sent.ok) return;
  const [entry] = current().pendingTransactions!;
  expect(entry).toMatchObject({
    txId: sent.value.txId,
    submitAttempts: 1,
    lastSubmitError: null,
  });
  // The provider's tracker may already call it accepted, which replaces the acknowledgement.
  expect(shownStatus(entry!, Date.now()).label).toMatch(
    /^(Submitted|Accepted)$/,
  );

  await devnet.post("/devnet/mine", { count: 1 });
  await poller.tick();
  expect(current().pendingTransactions).toEqual([]);
  expect(current().balance).toBe(100 * NOCK - 2 * NOCK - sent.value.feePaid);

  // The kit names the outputs exactly as the provider's native core named the notes it made.
  const { rawTxJamHex } = (await (
    await fetch(`${devnet.origin}/devnet/tx/${sent.value.txId}`)
  ).json()) as { rawTxJamHex: string };
  const kit = createClientKit(await loadNodeChain());
  const outputs = kit.outputs(new Uint8Array(Buffer.from(rawTxJamHex, "hex")));
  expect(outputs.ok).toBe(true);
  if (!outputs.ok) return;
  const minted = [];
  for (const address of [OTHER, ADDRESS]) {
    const notes = (await (
      await fetch(`${devnet.origin}/devnet/notes/${address}`)
    ).json()) as { firstName: string; lastName: string; assets: number }[];
    minted.push(...notes);
  }
  const named = outputs.value.map((out) => ({
    firstName: out.name.first,
    lastName: out.name.last,
    assets: Number(out.assets),
  }));
  expect(named).toHaveLength(2);
  for (const output of named)
    expect(minted).toContainEqual(expect.objectContaining(output));
});

test("send all pays everything but the fee and leaves the wallet empty", async () => {
  const { payments, poller, data, current } = app();
  // Below the fee rules' activation height every word costs double: a sweep of two notes needs
  // more than the first test left.
  await devnet.fund(ADDRESS, 1000 * NOCK);
  expect((await data.fetchNotes("vault-main", true)).ok).toBe(true);
  expect((await data.fetchBalance("vault-main", true)).ok).toBe(true);
  const before = current().balance;
  // The same height the signing reads: below the fee rules' activation, words cost double.
  const height = await fetch(`${devnet.origin}/devnet/status`).then(
    async (r) => ((await r.json()) as { height?: number }).height,
  );
  const reply = await engine.handleVaultMessage({
    type: "vault:maxSendAmount",
    address: ADDRESS,
    notes: current().notes ?? [],
    recipient: OTHER,
    privateOutputs: false,
    ...(typeof height === "number" ? { chainHeight: height } : {}),
  });
  expect(reply.success ? "" : reply.error).toBe("");
  const amount = Number(reply.success && reply.data?.amount);

  const sent = await payments.sendTransaction([{ address: OTHER, amount }]);
  expect(sent.ok ? "sent" : sent.error).toBe("sent");
  if (!sent.ok) return;
  expect(amount + sent.value.feePaid).toBe(before);
  await devnet.post("/devnet/mine", { count: 1 });
  await poller.tick();
  expect(current().pendingTransactions).toEqual([]);
  expect(current().balance).toBe(0);
});
