// Sign-in and reads against the real local provider (see testing/devnet.ts), with the real
// vault engine and secret core.
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import type { VaultEngine } from "../vault/engine";
import { createChainAccess } from "./access";
import {
  ADDRESS,
  Devnet,
  vaultWithPhrase,
  withCookies,
} from "./testing/devnet";
import { MemoryCredentials, TestWallets } from "./testing/scriptedProvider";
import { chainVault } from "./vaultPort";

let devnet: Devnet;
let engine: VaultEngine;

function access(storage: MemoryCredentials, counts: Map<string, number>) {
  return createChainAccess({
    network: devnet.network,
    vault: chainVault((message) => engine.handleVaultMessage(message)),
    wallets: new TestWallets(ADDRESS),
    storage,
    pageOrigin: "quillory://localhost",
    fetch: withCookies(counts),
  });
}

const signIns = (counts: Map<string, number>) => [
  counts.get("/auth/keyproof/challenge") ?? 0,
  counts.get("/auth/keyproof/token") ?? 0,
  counts.get("/auth/keys") ?? 0,
];

beforeAll(async () => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  devnet = await Devnet.start();
  engine = await vaultWithPhrase();
});

afterAll(() => devnet?.stop());

test("one sign-in serves a burst of reads, a restart and a 401", async () => {
  await devnet.fund(ADDRESS, 65536 * 3);

  const storage = new MemoryCredentials();
  const counts = new Map<string, number>();
  const chain = access(storage, counts);
  const [a, b, tip] = await Promise.all([
    chain
      .rpc("v0")
      .request<{ nicks: number }>("getNotes", { address: ADDRESS }),
    chain
      .rpc("v0")
      .request<{ nicks: number }>("getNotes", { address: ADDRESS }),
    chain.rpc("v1").request<{ height: number }>("getTip", {
      includeTransactions: false,
    }),
  ]);
  expect([a.nicks, b.nicks]).toEqual([65536 * 3, 65536 * 3]);
  expect(tip.height).toBeGreaterThan(0);
  expect(signIns(counts)).toEqual([1, 1, 1]);
  expect(storage.items.size).toBe(1);

  // A restart opens the sealed key instead of signing in.
  const restarted = access(storage, counts);
  await restarted.rpc("v1").request("getTip", { includeTransactions: false });
  expect(signIns(counts)).toEqual([1, 1, 1]);

  // The provider refuses the key once: exactly one new sign-in, and the read succeeds.
  await devnet.post("/devnet/knobs", { fail: "401", count: 1 });
  const again = await restarted
    .rpc("v0")
    .request<{ nicks: number }>("getNotes", { address: ADDRESS });
  expect(again.nicks).toBe(65536 * 3);
  expect(signIns(counts)).toEqual([2, 2, 2]);
});
