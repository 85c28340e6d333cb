// Stand-ins for the unit tests: an accounts API and RPC service that answer from a script and
// count what they were asked, a vault whose seal is a readable wrapper bound to its context,
// and a wallet state whose active wallet the test switches. The real provider and the real
// vault core are exercised by the devnet test (devnet.test.ts).
import { err, ok } from "../../core/result";
import { networkConfig, type NetworkConfig } from "../network";
import type { SessionWallet, WalletSessionSource } from "../session";
import type { ChainVault } from "../vaultPort";

export const NETWORK: NetworkConfig = networkConfig({
  providerOrigin: "https://provider.test",
  rpcV0Path: "/rpc/v0",
  rpcV1Path: "/rpc/v1",
  explorerUrl: "https://explorer.test/",
});
export const PAGE_ORIGIN = "quillory://localhost";
export const NOW = Date.parse("2026-12-15T20:00:00.000Z");

export const iso = (ms: number) => new Date(ms).toISOString();

export function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

export interface Call {
  url: string;
  init: RequestInit;
  body: unknown;
}

type Handler = (call: Call) => Response | Promise<Response>;

export class ScriptedProvider {
  calls: Call[] = [];
  issuedAt = NOW - 2_000;
  /** Replaces the challenge's message; by default it is the text the wallet should build. */
  messageOverride: ((message: string) => string) | null = null;
  /** Held open until released, to let a test act while the provider "thinks". */
  challengeGate: Promise<void> | null = null;
  keysIssued = 0;
  rpc: Handler = () => jsonResponse({ jsonrpc: "2.0", id: "x", result: 7 });

  count(path: string): number {
    return this.calls.filter((c) => new URL(c.url).pathname === path).length;
  }

  readonly fetch = async (url: string, init: RequestInit) => {
    const text = typeof init.body === "string" ? init.body : "";
    const call = { url, init, body: text ? JSON.parse(text) : undefined };
    this.calls.push(call);
    const path = new URL(url).pathname;
    switch (path) {
      case "/auth/keyproof/challenge":
        return this.#challenge(call);
      case "/auth/keyproof/token":
        return jsonResponse({ ok: true });
      case "/auth/keys":
        this.keysIssued += 1;
        return jsonResponse({
          key: `dn_key${this.keysIssued}`,
          api_key: {
            id: `id${this.keysIssued}`,
            expires_at: (call.body as { expires_at: string }).expires_at,
          },
        });
      default:
        return this.rpc(call);
    }
  };

  async #challenge(call: Call): Promise<Response> {
    if (this.challengeGate) await this.challengeGate;
    const { address, origin } = call.body as Record<string, string>;
    const issued = iso(this.issuedAt);
    const message =
      "Kestrelite Keyproof authentication\n" +
      `Address: ${address}\nOrigin: ${origin}\nChallenge: n0nce\n` +
      `Issued At: ${issued.replace(/\.\d+Z$/, "Z")}`;
    return jsonResponse({
      challenge_id: "c1",
      nonce: "n0nce",
      message: this.messageOverride ? this.messageOverride(message) : message,
      address,
      account_type: "v1",
      issued_at: issued,
      expires_at: iso(this.issuedAt + 300_000),
    });
  }
}

export class FakeVault implements ChainVault {
  unlocked = true;
  signed: string[] = [];
  async isUnlocked() {
    return ok(this.unlocked);
  }
  async signKeyproofV1(_nickname: string, _address: string, message: string) {
    this.signed.push(message);
    return ok({ signature: { chal: "c", sig: "s" }, public_key: "pk" });
  }
  async seal(context: string, value: string) {
    return ok(JSON.stringify({ context, value }));
  }
  async open(context: string, envelope: string) {
    const sealed = JSON.parse(envelope) as { context: string; value: string };
    return sealed.context === context
      ? ok(sealed.value)
      : err("envelope mismatch");
  }
}

export class MemoryCredentials {
  items = new Map<string, string>();
  async get(key: string) {
    return ok(this.items.get(key));
  }
  async set(key: string, value: string) {
    this.items.set(key, value);
    return ok(undefined);
  }
}

export class TestWallets implements WalletSessionSource {
  locked = false;
  active: SessionWallet | null;
  constructor(address: string) {
    this.active = { id: "vault-main", name: "Main", addresses: [address] };
  }
  isLocked() {
    return this.locked;
  }
  activeWallet() {
    return this.active;
  }
}
