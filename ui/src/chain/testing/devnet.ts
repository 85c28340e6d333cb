// The real local provider for integration tests: build/bin/quillory-devnet on a free port over
// a fresh ledger, the real vault engine and core holding one imported wallet, and the cookie
// store that a web view keeps for the accounts session (Node's fetch keeps none).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createVaultEngine, type VaultEngine } from "../../vault/engine";
import { MemoryWalletFile } from "../../vault/testing/memory-storage";
import { loadNodeCore } from "../../vault/testing/node-modules";
import type { VaultRequest } from "../../vault/types";
import type { Fetcher } from "../fetcher";
import { networkConfig, type NetworkConfig } from "../network";

const DEVNET = resolve(
  import.meta.dirname,
  "../../../../build/bin/quillory-devnet",
);
export const PHRASE =
  "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow " +
  "motion salt salon village raccoon chair demise neutral school confirm";
export const ADDRESS =
  "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as { port: number };
  await new Promise((done) => server.close(done));
  return port;
}

export class Devnet {
  private constructor(
    readonly origin: string,
    readonly network: NetworkConfig,
    private process: ChildProcess,
    private dataDir: string,
  ) {}

  static async start(args: string[] = []): Promise<Devnet> {
    if (!existsSync(DEVNET))
      throw new Error(`missing ${DEVNET}: run make build-native first`);
    const dataDir = mkdtempSync(join(tmpdir(), "quillory-chain-"));
    const port = await freePort();
    const origin = `http://127.0.0.1:${port}`;
    const child = spawn(
      DEVNET,
      ["--port", String(port), "--data", dataDir, ...args],
      { stdio: ["ignore", "pipe", "inherit"] },
    );
    await new Promise<void>((ready, fail) => {
      child.once("exit", (code) => fail(new Error(`devnet exited ${code}`)));
      child.stdout!.on("data", (chunk: Buffer) => {
        if (chunk.toString().includes("listening on")) ready();
      });
    });
    const network = networkConfig({
      providerOrigin: origin,
      rpcV0Path: "/rpc/v0",
      rpcV1Path: "/rpc/v1",
      explorerUrl: origin,
    });
    return new Devnet(origin, network, child, dataDir);
  }

  async post(path: string, body: unknown): Promise<void> {
    const answer = await fetch(this.origin + path, {
      method: "POST",
      body: JSON.stringify(body),
    });
    if (answer.status !== 200)
      throw new Error(`${path}: HTTP ${answer.status} ${await answer.text()}`);
  }

  async fund(address: string, nicks: number): Promise<void> {
    await this.post("/devnet/faucet", { address, amount: nicks });
    await this.post("/devnet/mine", { count: 1 });
  }

  stop(): void {
    this.process.kill("SIGTERM");
    rmSync(this.dataDir, { recursive: true, force: true });
  }
}

/** A vault engine over an in-memory wallet file, unlocked, holding PHRASE as "main". */
export async function vaultWithPhrase(): Promise<VaultEngine> {
  const engine = createVaultEngine({
    storage: new MemoryWalletFile(),
    loadCore: loadNodeCore,
    coreLocation: "test",
  });
  const requests: VaultRequest[] = [
    { type: "vault:newVault", password: "Correct horse 7" },
    { type: "vault:importWallet", nickname: "main", key: PHRASE },
  ];
  for (const request of requests) {
    const reply = await engine.handleVaultMessage(request);
    if (!reply.success) throw new Error(reply.error);
  }
  return engine;
}

/** Counts requests per path and keeps the accounts session's cookies, as the web view does. */
export function withCookies(counts: Map<string, number>): Fetcher {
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
