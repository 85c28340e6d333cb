// The sign-in and the authenticated transport against a scripted provider: which challenges are
// accepted, what is signed and stored, and how many sign-ins a burst, a 401 or a switch of
// wallet causes.
import { beforeEach, describe, expect, test } from "vitest";
import { unwrap } from "../core/result";
import { KEY_NAME } from "./credentialStore";
import type { Fetcher } from "./fetcher";
import { INVALID_CHALLENGE, validateChallenge } from "./keyproof";
import { CREDENTIAL_KEY_PREFIX } from "./session";
import {
  FakeVault,
  MemoryCredentials,
  NETWORK,
  NOW,
  PAGE_ORIGIN,
  ScriptedProvider,
  TestWallets,
  iso,
  jsonResponse,
} from "./testing/scriptedProvider";
import { createRpcTransport } from "./transport";

const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const OTHER = "7ZqbnSUYGYjaXMq7HbNWaB7NAHfkBkrzkVNPm5x4STgtE1r5z1f3Zv9";
const BODY = JSON.stringify({ jsonrpc: "2.0", method: "getTip", id: "1" });

let provider: ScriptedProvider;
let vault: FakeVault;
let storage: MemoryCredentials;
let wallets: TestWallets;
let now: number;

function transport(fetch: Fetcher = provider.fetch) {
  return createRpcTransport({
    network: NETWORK,
    vault,
    wallets,
    storage,
    pageOrigin: PAGE_ORIGIN,
    fetch,
    now: () => now,
  });
}

/** The provider, with the answer to one path replaced. */
function answering(path: string, answer: () => Response): Fetcher {
  return async (url, init) =>
    url.endsWith(path) ? answer() : provider.fetch(url, init);
}

function signIns() {
  return {
    challenge: provider.count("/auth/keyproof/challenge"),
    token: provider.count("/auth/keyproof/token"),
    keys: provider.count("/auth/keys"),
  };
}

const rpcAuthorizations = () =>
  provider.calls
    .filter((c) => new URL(c.url).pathname.startsWith("/rpc"))
    .map((c) => new Headers(c.init.headers).get("Authorization"));

beforeEach(() => {
  provider = new ScriptedProvider();
  vault = new FakeVault();
  storage = new MemoryCredentials();
  wallets = new TestWallets(ADDRESS);
  now = NOW;
});

describe("challenge validation", () => {
  const challenge = (fields: Record<string, unknown>) => ({
    challenge_id: "c1",
    nonce: "n",
    message: "m",
    address: ADDRESS,
    account_type: "v1",
    issued_at: iso(NOW),
    expires_at: iso(NOW + 60_000),
    ...fields,
  });
  test.each([
    ["issued 600 s ago", { issued_at: iso(NOW - 600_000) }, true],
    ["issued 601 s ago", { issued_at: iso(NOW - 601_000) }, false],
    ["issued 60 s ahead", { issued_at: iso(NOW + 60_000) }, true],
    ["issued 61 s ahead", { issued_at: iso(NOW + 61_000) }, false],
    ["already expired", { expires_at: iso(NOW) }, false],
    ["unparsable time", { issued_at: "yesterday" }, false],
    ["nonce with a line feed", { nonce: "a\nIssued At: x" }, false],
    ["empty nonce", { nonce: "" }, false],
    ["empty challenge id", { challenge_id: "" }, false],
    ["another address", { address: OTHER }, false],
    ["another account type", { account_type: "v0" }, false],
  ])("%s", (_name, fields, accepted) => {
    const check = validateChallenge(challenge(fields), ADDRESS, NOW);
    if (accepted)
      expect(check).toMatchObject({ ok: true, value: { challenge_id: "c1" } });
    else expect(check).toEqual({ ok: false, error: INVALID_CHALLENGE });
  });
});

describe("sign-in", () => {
  test("a burst of requests signs in once, and the key is sealed for its context", async () => {
    const rpc = transport();
    const answers = await Promise.all([
      rpc.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
      rpc.fetchAuthenticatedRpc(NETWORK.RPC_V1_URL, BODY),
      rpc.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ]);
    expect(answers.map((a) => a.status)).toEqual([200, 200, 200]);
    expect(signIns()).toEqual({ challenge: 1, token: 1, keys: 1 });
    expect(rpcAuthorizations()).toEqual(Array(3).fill("Bearer dn_key1"));
    expect(vault.signed).toEqual([
      "Kestrelite Keyproof authentication\n" +
        `Address: ${ADDRESS}\nOrigin: ${PAGE_ORIGIN}\nChallenge: n0nce\n` +
        "Issued At: 2026-12-15T19:59:58Z",
    ]);
    const keys = provider.calls.find((c) => c.url.endsWith("/auth/keys"))!;
    expect(keys.body).toEqual({
      name: KEY_NAME,
      networks: ["mainnet"],
      expires_at: iso(NOW + 720 * 3_600_000),
    });
    const context = JSON.stringify([
      "https://provider.test",
      "mainnet",
      "https://provider.test/rpc/v0",
      "https://provider.test/rpc/v1",
      ADDRESS,
    ]);
    const envelope = storage.items.get(CREDENTIAL_KEY_PREFIX + context)!;
    expect(JSON.parse(unwrap(await vault.open(context, envelope)))).toEqual({
      key: "dn_key1",
      id: "id1",
      expiresAt: iso(NOW + 720 * 3_600_000),
    });
    // The token request carries the signature; RPC requests carry no cookies.
    const token = provider.calls.find((c) => c.url.endsWith("/token"))!;
    expect(token.body).toMatchObject({ public_key: "pk", link_account: false });
    expect(token.init.credentials).toBe("include");
    const read = provider.calls.find((c) => c.url.endsWith("/rpc/v0"))!;
    expect(read.init).toMatchObject({ credentials: "omit", redirect: "error" });
  });

  test.each([
    ["milliseconds kept", (m: string) => m.replace(/Z$/, ".000Z")],
    ["a trailing line feed", (m: string) => m + "\n"],
    [
      "one letter changed",
      (m: string) => m.replace("Kestrelite", "kestrelite"),
    ],
  ])(
    "a challenge text with %s is refused and nothing is signed",
    async (_n, change) => {
      provider.messageOverride = change;
      await expect(
        transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
      ).rejects.toThrow("Invalid Keyproof V1 login message");
      expect(vault.signed).toEqual([]);
      expect(storage.items.size).toBe(0);
    },
  );

  test("switching wallets while the provider answers ends the sign-in and stores nothing", async () => {
    let release = () => {};
    provider.challengeGate = new Promise((resolve) => (release = resolve));
    const pending = transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    await new Promise((resolve) => setTimeout(resolve, 0));
    wallets.active = { id: "vault-other", name: "Other", addresses: [OTHER] };
    release();
    await expect(pending).rejects.toThrow("Wallet session ended");
    expect(vault.signed).toEqual([]);
    expect(storage.items.size).toBe(0);
    expect(signIns()).toEqual({ challenge: 1, token: 0, keys: 0 });
  });

  test("locking the wallet before the key arrives stores nothing", async () => {
    const locking: Fetcher = async (url, init) => {
      if (url.endsWith("/auth/keys")) wallets.locked = true;
      return provider.fetch(url, init);
    };
    await expect(
      transport(locking).fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ).rejects.toThrow("Wallet session ended");
    expect(storage.items.size).toBe(0);
  });

  test.each([
    ["the vault is locked", () => (vault.unlocked = false)],
    ["the wallet state is locked", () => (wallets.locked = true)],
    ["there is no active wallet", () => (wallets.active = null)],
  ])("nothing is sent when %s", async (_n, arrange) => {
    arrange();
    await expect(
      transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ).rejects.toThrow("Unlock your wallet first");
    expect(provider.calls).toEqual([]);
  });

  test("a stored key is reused after a restart, but not in its last minute", async () => {
    await transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    await transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    expect(signIns()).toEqual({ challenge: 1, token: 1, keys: 1 });

    now = NOW + 720 * 3_600_000 - 59_000;
    provider.issuedAt = now;
    await transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    expect(signIns()).toEqual({ challenge: 2, token: 2, keys: 2 });
    expect(rpcAuthorizations().at(-1)).toBe("Bearer dn_key2");
    const [envelope] = [...storage.items.values()];
    expect(storage.items.size).toBe(1);
    expect(envelope).toContain("dn_key2");
  });

  test("a stored envelope that does not open is reported, not replaced", async () => {
    await transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    const [key] = [...storage.items.keys()];
    storage.items.set(key!, JSON.stringify({ context: "else", value: "" }));
    await expect(
      transport().fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ).rejects.toThrow("envelope mismatch");
    expect(signIns().keys).toBe(1);
  });
});

describe("the 401 rule", () => {
  test("a 401 signs in exactly once more and repeats the request once", async () => {
    const rpc = transport();
    await rpc.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    let refusals = 1;
    provider.rpc = () =>
      refusals-- > 0 ? jsonResponse({}, 401) : jsonResponse({ result: 1 });
    const answer = await rpc.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY);
    expect(answer.status).toBe(200);
    expect(signIns()).toEqual({ challenge: 2, token: 2, keys: 2 });
    expect(rpcAuthorizations()).toEqual([
      "Bearer dn_key1",
      "Bearer dn_key1",
      "Bearer dn_key2",
    ]);
  });

  test("a second 401 is passed to the caller", async () => {
    provider.rpc = () => jsonResponse({ error: "no" }, 401);
    const answer = await transport().fetchAuthenticatedRpc(
      NETWORK.RPC_URL,
      BODY,
    );
    expect(answer.status).toBe(401);
    expect(await answer.json()).toEqual({ error: "no" });
    expect(signIns()).toEqual({ challenge: 2, token: 2, keys: 2 });
  });
});

describe("requests", () => {
  const grpc = NETWORK.GRPC_URL + NETWORK.GRPC_SERVICE;
  test.each([
    "https://provider.test/rpc",
    "https://provider.test/rpc/v0/",
    "https://provider.test/rpc/v0?x=1",
    "http://provider.test/rpc/v0",
    "https://provider.test:444/rpc/v1",
    "https://other.test/rpc/v0",
    grpc + "Other",
    "https://provider.test/auth/keys",
  ])("%s is refused before anything is sent", async (url) => {
    await expect(transport().fetchAuthenticatedRpc(url, BODY)).rejects.toThrow(
      "Untrusted RPC endpoint",
    );
    expect(provider.calls).toEqual([]);
  });

  test("extra headers may replace the content type but never the key", async () => {
    await transport().fetchAuthenticatedRpc(
      grpc + "WalletSendTransaction",
      new Uint8Array([1, 2]),
      undefined,
      { "content-type": "application/grpc-web+proto", authorization: "x" },
    );
    const sent = provider.calls.at(-1)!;
    const headers = new Headers(sent.init.headers);
    expect(headers.get("Content-Type")).toBe("application/grpc-web+proto");
    expect(headers.get("Authorization")).toBe("Bearer dn_key1");
    expect(sent.init.method).toBe("POST");
  });

  test.each([
    [
      500,
      "Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP 500)",
    ],
    [
      503,
      "Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP 503)",
    ],
    [403, "Kestrelite sign-in failed (403)"],
  ])("accounts API status %i", async (status, message) => {
    const failing = transport(
      answering("/auth/keyproof/token", () => jsonResponse({}, status)),
    );
    await expect(
      failing.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ).rejects.toThrow(message);
    expect(storage.items.size).toBe(0);
  });

  test.each([
    ["a key without the prefix", { key: "KEY", id: "1", at: NOW + 3_600_000 }],
    ["a key in its last minute", { key: "dn_k", id: "1", at: NOW + 59_000 }],
    ["a key without id", { key: "dn_k", id: 5, at: NOW + 3_600_000 }],
  ])("%s is refused and not stored", async (_n, issued) => {
    const failing = transport(
      answering("/auth/keys", () =>
        jsonResponse({
          key: issued.key,
          api_key: { id: issued.id, expires_at: iso(issued.at) },
        }),
      ),
    );
    await expect(
      failing.fetchAuthenticatedRpc(NETWORK.RPC_URL, BODY),
    ).rejects.toThrow("Invalid RPC API key response");
    expect(storage.items.size).toBe(0);
  });
});
