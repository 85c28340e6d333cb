// The data service against the real local provider: a funded address's balance, notes and
// history as the provider reports them, the price read, and a provider failure that keeps
// what was loaded.
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import type { VaultEngine } from "../vault/engine";
import { createChainAccess } from "./access";
import { createNockchainClient } from "./grpc";
import { readPrice } from "./price";
import { getTipHeight } from "./reads";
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
let devnet: Devnet;
let engine: VaultEngine;

beforeAll(async () => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  devnet = await Devnet.start(["--price", "0.75"]);
  engine = await vaultWithPhrase();
});

afterAll(() => devnet?.stop());

function service() {
  let wallet: DataWallet = {
    id: "vault-main",
    addresses: [ADDRESS],
    currentAddressIndex: 0,
    balance: 0,
  };
  const chain = createChainAccess({
    network: devnet.network,
    vault: chainVault((message) => engine.handleVaultMessage(message)),
    wallets: new TestWallets(ADDRESS),
    storage: new MemoryCredentials(),
    pageOrigin: "quillory://localhost",
    fetch: withCookies(new Map()),
    pause: async () => {},
  });
  const data = createWalletData({
    rpc: (version) => chain.rpc(version),
    records: {
      find: (id) => (id === wallet.id ? wallet : undefined),
      update: (_id, fields) => {
        wallet = { ...wallet, ...fields };
      },
      save: async () => {},
    },
  });
  return { data, chain, current: () => wallet };
}

test("a funded wallet's balance and notes, and the gRPC relay", async () => {
  await devnet.fund(ADDRESS, 5 * NOCK);
  await devnet.fund(ADDRESS, 2 * NOCK + 7);
  const { data, chain, current } = service();

  expect(await data.fetchBalance("vault-main")).toEqual({
    ok: true,
    value: 7 * NOCK + 7,
  });
  const notes = await data.fetchNotes("vault-main");
  expect(notes.ok && notes.value.map((n) => n.assets).sort()).toEqual([
    2 * NOCK + 7,
    5 * NOCK,
  ]);
  // Each faucet payment arrived as its block's coinbase, newest first.
  const history = await data.fetchTransactions("vault-main");
  expect(history.ok).toBe(true);
  expect(
    history.ok &&
      history.value.map(({ type, from, to, amount, fee, isCoinbase }) => ({
        type,
        from,
        to,
        amount,
        fee,
        isCoinbase,
      })),
  ).toEqual(
    [2 * NOCK + 7, 5 * NOCK].map((amount) => ({
      type: "received",
      from: "Coinbase",
      to: ADDRESS,
      amount,
      fee: 0,
      isCoinbase: true,
    })),
  );
  expect(current()).toMatchObject({ balance: 7 * NOCK + 7 });
  expect((await getTipHeight(chain.rpc("v1"))).ok).toBe(true);

  // The same sign-in carries gRPC-web to the public API's relay.
  const grpc = createNockchainClient(
    devnet.network,
    chain.fetchAuthenticatedRpc,
  );
  const accepted = await grpc.transactionAccepted({
    txId: { hash: ADDRESS },
  });
  expect(accepted.result).toEqual({ case: "accepted", value: false });

  // The provider fails: the error reaches the caller and the loaded balance stays.
  await devnet.post("/devnet/knobs", { fail: "500", count: 3 });
  const failed = await data.fetchBalance("vault-main", true);
  expect(failed.ok).toBe(false);
  expect(!failed.ok && failed.error).toMatch(/^HTTP 500: /);
  expect(current().balance).toBe(7 * NOCK + 7);
  expect(await data.fetchBalance("vault-main", true)).toEqual({
    ok: true,
    value: 7 * NOCK + 7,
  });
});

test("the price is read without a key, and its absence is reported", async () => {
  expect(await readPrice(devnet.network.RPC_URL, fetch)).toEqual({
    ok: true,
    value: 0.75,
  });
  await devnet.post("/devnet/knobs", { price: null });
  expect(await readPrice(devnet.network.RPC_URL, fetch)).toEqual({
    ok: false,
    error: "Invalid price data received",
  });
});
