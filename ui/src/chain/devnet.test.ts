// Sign-in and reads against the real local provider (build/bin/quillory-devnet, started here on
// a free port over a fresh ledger), with the real vault engine and secret core. The only
// stand-in is the cookie store that a web view keeps for the accounts session.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, expect, test, vi } from "vitest";
import { createVaultEngine, type VaultEngine } from "../vault/engine";
import { MemoryWalletFile } from "../vault/testing/memory-storage";
import { loadNodeCore } from "../vault/testing/node-modules";
import { createChainAccess } from "./access";
import type { Fetcher } from "./fetcher";
import { networkConfig, type NetworkConfig } from "./network";
import { MemoryCredentials, TestWallets } from "./testing/scriptedProvider";
import { chainVault } from "./vaultPort";

const DEVNET = resolve(
  import.meta.dirname,
  "../../../build/bin/quillory-devnet",
);
const PHRASE =
  "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow " +
  "motion salt salon village raccoon chair demise neutral school confirm";
const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

let devnet: ChildProcess;
let dataDir: string;
let origin: string;
let network: NetworkConfig;
let engine: VaultEngine;

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as { port: number };
  await new Promise((done) => server.close(done));
  return port;
}

async function startDevnet(port: number): Promise<void> {
  if (!existsSync(DEVNET))
    throw new Error(`missing ${DEVNET}: run make build-native first`);
  devnet = spawn(DEVNET, ["--port", String(port), "--data", dataDir], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise<void>((ready, fail) => {
    devnet.once("exit", (code) => fail(new Error(`devnet exited ${code}`)));
    devnet.stdout!.on("data", (chunk: Buffer) => {
      if (chunk.toString().includes("listening on")) ready();
    });
  });
}

async function devnetPost(path: string, body: unknown): Promise<void> {
  const answer = await fetch(origin + path, {
    method: "POST",
    body: JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
}

/** Node's fetch keeps no cookies; the web view does, for requests that include them. */
function withCookies(counts: Map<string, number>): Fetcher {
  const jar = new Map<string, string>();
  return async (url, init) => {
    const path = new URL(url).pathname;
    counts.set(path, (counts.get(path) ?? 0) + 1);
    const headers = new Headers(init.headers);
    if (init.credentials === "include" && jar.size > 0)
      headers.set("Cookie", [...jar].map(([k, v]) => `${k}=${v}`).join("; "));
    const response = await fetch(url, { ...init, headers });
    for (const cookie of response.headers.getSetCookie()) {
      const [pair] = cookie.split(";");
      const at = pair!.indexOf("=");
      jar.set(pair!.slice(0, at), pair!.slice(at + 1));
    }
    return response;
  };
}

function access(storage: MemoryCredentials, counts: Map<string, number>) {
  return createChainAccess({
    network,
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
  dataDir = mkdtempSync(join(tmpdir(), "quillory-chain-"));
  const port = await freePort();
  origin = `http://127.0.0.1:${port}`;
  network = networkConfig({
    providerOrigin: origin,
    rpcV0Path: "/rpc/v0",
    rpcV1Path: "/rpc/v1",
    explorerUrl: origin,
  });
  await startDevnet(port);
  engine = createVaultEngine({
    storage: new MemoryWalletFile(),
    loadCore: loadNodeCore,
    coreLocation: "test",
  });
  for (const message of [
    { type: "vault:newVault", password: "Correct horse 7" },
    { type: "vault:importWallet", nickname: "main", key: PHRASE },
  ] as const) {
    expect(await engine.handleVaultMessage(message)).toMatchObject({
      success: true,
    });
  }
});

afterAll(() => {
  devnet?.kill("SIGTERM");
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

test("one sign-in serves a burst of reads, a restart and a 401", async () => {
  await devnetPost("/devnet/faucet", { address: ADDRESS, amount: 65536 * 3 });
  await devnetPost("/devnet/mine", { count: 1 });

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
  await devnetPost("/devnet/knobs", { fail: "401", count: 1 });
  const again = await restarted
    .rpc("v0")
    .request<{ nicks: number }>("getNotes", { address: ADDRESS });
  expect(again.nicks).toBe(65536 * 3);
  expect(signIns(counts)).toEqual([2, 2, 2]);
});
