// Submission against the real local provider: the vault converts the wallet form, the real core
// reads it into the send request, and the relay rebuilds the transaction from that request. The
// rebuilt bytes must be the signed bytes exactly (a lost proof version or field would change
// them); a relay answering 502 with an HTML page reads as the unavailable text.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import type { VaultEngine } from "../vault/engine";
import type { VaultSend } from "../vault/types";
import { loadNodeCore } from "../vault/testing/node-modules";
import { createChainAccess } from "./access";
import { createNockchainClient, serviceUnavailable } from "./grpc";
import { createSubmitter } from "./submit";
import { parseSendRequest } from "./sendKit";
import {
  ADDRESS,
  Devnet,
  vaultWithPhrase,
  withCookies,
} from "./testing/devnet";
import { MemoryCredentials, TestWallets } from "./testing/scriptedProvider";
import { chainVault as chainVaultOf } from "./vaultPort";

const RAW_TX = readFileSync(
  resolve(import.meta.dirname, "../../../tests/fixtures/chain/v1/raw-tx.jam"),
);
let devnet: Devnet;
let engine: VaultEngine;

beforeAll(async () => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  devnet = await Devnet.start();
  engine = await vaultWithPhrase();
});

afterAll(() => devnet?.stop());

function submitter() {
  const send: VaultSend = (message) => engine.handleVaultMessage(message);
  const chain = createChainAccess({
    network: devnet.network,
    vault: chainVaultOf(send),
    wallets: new TestWallets(ADDRESS),
    storage: new MemoryCredentials(),
    pageOrigin: "quillory://localhost",
    fetch: withCookies(new Map()),
    pause: async () => {},
  });
  const client = createNockchainClient(
    devnet.network,
    chain.fetchAuthenticatedRpc,
  );
  return createSubmitter({
    vault: send,
    loadKit: async () => {
      const core = await loadNodeCore();
      return { rawTxSendRequest: (raw) => parseSendRequest(core, raw) };
    },
    client: () => client,
  });
}

async function convert(
  type: "vault:toWalletTxJam" | "vault:toRawTxJam",
): Promise<string> {
  const reply = await engine.handleVaultMessage({
    type,
    base64Jam: RAW_TX.toString("base64"),
  });
  if (!reply.success) throw new Error(reply.error);
  return reply.data!;
}
const walletForm = () => convert("vault:toWalletTxJam");

test("the relay rebuilds exactly the signed transaction from the request", async () => {
  const { submitKeyproofV1Transaction } = submitter();
  const sent = await submitKeyproofV1Transaction(await walletForm());
  expect(sent.ok).toBe(true);
  if (!sent.ok) return;
  const seen = (await (
    await fetch(`${devnet.origin}/devnet/tx/${sent.value}`)
  ).json()) as { rawTxJamHex: string };
  const signed = Buffer.from(await convert("vault:toRawTxJam"), "base64");
  expect(seen.rawTxJamHex).toBe(signed.toString("hex"));
});

test("a relay answering 502 with HTML reads as the unavailable text", async () => {
  const { submitKeyproofV1Transaction } = submitter();
  const payload = await walletForm();
  await submitKeyproofV1Transaction(payload); // signs in before the fault
  await devnet.post("/devnet/knobs", { fail: "502", count: 1 });
  expect(await submitKeyproofV1Transaction(payload)).toEqual({
    ok: false,
    error: serviceUnavailable(502),
  });
});
