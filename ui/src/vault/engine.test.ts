// The vault engine against the real vault core (WebAssembly under Node) and an in-memory wallet
// file. Every build and unlock runs Argon2id at the default cost (128 MiB, 3 passes), so the
// scenarios share their vaults and keep the number of unlocks small.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeAll, describe, expect, test, vi } from "vitest";
import type { CoreModule } from "../wasm/core";
import type { VaultWasm } from "./core";
import { createVaultEngine, type VaultEngine } from "./engine";
import { loadNodeCore } from "./testing/node-modules";
import { MemoryWalletFile, UNREADABLE } from "./testing/memory-storage";
import { err, ok, unwrap } from "../core/result";
import { VAULT_STORAGE_KEY, type VaultRecord } from "./shapes";

/** A reply as the test reads it: any message may be sent, typed or not. */
type Reply = { success: boolean; data?: unknown; error?: string };

const PASSWORD = "Correct horse 7";
const PHRASE_A =
  "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow " +
  "motion salt salon village raccoon chair demise neutral school confirm";
const ADDRESS_A = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const POINT_TEXT_A =
  "319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwfyJKQmGEguWkoheGj" +
  "3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX";

// The chain wallet's signature of "hello" by PHRASE_A's key, shared with the end-to-end tests.
const HELLO = JSON.parse(
  readFileSync(
    resolve(import.meta.dirname, "../../../tests/fixtures/keyproof/hello.json"),
    "utf8",
  ),
) as {
  message: string;
  signature: { chal: string; sig: string };
  public_key: string;
};
const RAW_TX = resolve(
  import.meta.dirname,
  "../../../tests/fixtures/chain/v1/raw-tx.jam",
);

let core: CoreModule;
beforeAll(async () => {
  // The engine's diagnostics are checked in their own test; elsewhere they are noise.
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  core = await loadNodeCore();
});

interface Rig {
  engine: VaultEngine;
  file: MemoryWalletFile;
  send(type: string, fields?: Record<string, unknown>): Promise<Reply>;
  record(): VaultRecord;
  operations(): string[];
}

function rig(
  file = new MemoryWalletFile(),
  coreOverride?: () => Promise<VaultWasm>,
): Rig {
  const engine = createVaultEngine({
    storage: file,
    loadCore: coreOverride ?? (async () => core),
    coreLocation: "test",
  });
  const record = () => file.peek(VAULT_STORAGE_KEY) as VaultRecord;
  return {
    engine,
    file,
    send: (type, fields = {}) =>
      engine.handleVaultMessage({
        type: `vault:${type}`,
        ...fields,
      } as never) as Promise<Reply>,
    record,
    operations: () => record().log.map((entry) => entry.operation),
  };
}

const failure = (error: string) => ({ success: false, error });

describe("a vault's life", () => {
  const r = rig();

  test("status follows building, locking and the guards of a locked vault", async () => {
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: false, unlocked: false },
    });
    expect(await r.send("getWallets")).toEqual(failure("Vault is locked"));
    expect(await r.send("unlock", { password: PASSWORD })).toEqual(
      failure("Vault data missing"),
    );

    expect(await r.send("newVault", { password: PASSWORD })).toEqual({
      success: true,
    });
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: true, unlocked: true },
    });
    const built = r.record();
    expect(Object.keys(built)).toEqual(["kdf", "wrappedVmk", "log", "data"]);
    expect(built.kdf).toMatchObject({
      kdfType: "Argon2id",
      m: 131072,
      t: 3,
      p: 1,
    });

    expect(await r.send("newVault", { password: "other" })).toEqual(
      failure("Vault already exists"),
    );
    expect(r.record()).toEqual(built);

    await r.send("getWallets");
    await r.send("getWallets");
    expect(r.operations()).toEqual([
      "BUILD_VAULT",
      "GET_WALLETS",
      "GET_WALLETS",
    ]);
    expect(await r.send("showLogs")).toEqual({
      success: true,
      data: { logs: r.record().log },
    });

    expect(await r.send("lock")).toEqual({ success: true });
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: true, unlocked: false },
    });
    expect(r.operations().at(-1)).toBe("LOCK");
    expect(await r.send("lock")).toEqual(failure("Vault is already locked"));
    for (const [type, fields] of [
      ["getWallets", {}],
      ["checkPassword", { password: PASSWORD }],
      ["importWallet", { nickname: "a", key: PHRASE_A }],
      ["exportWallet", { nickname: "a" }],
      ["signTxJam", { nickname: "a", base64Jam: "AA==" }],
    ] as const) {
      expect(await r.send(type, fields)).toEqual(failure("Vault is locked"));
    }
    for (const [type, fields] of [
      ["sealSecret", { context: "c", value: "v" }],
      ["openSecret", { context: "c", envelope: "e" }],
      ["signKeyproofV1", { nickname: "a", address: ADDRESS_A, message: "m" }],
    ] as const) {
      expect(await r.send(type, fields)).toEqual(
        failure("Unlock your wallet first"),
      );
    }
  });

  test("a wrong password fails, even by letter case or a trailing space, and changes nothing", async () => {
    const before = r.record();
    for (const wrong of ["correct horse 7", `${PASSWORD} `]) {
      expect(await r.send("unlock", { password: wrong })).toEqual(
        failure("failed to unwrap VMK"),
      );
    }
    expect(r.record()).toEqual(before);
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: true, unlocked: false },
    });
  });

  test("unlock and getWallets sent back to back run in order", async () => {
    const [unlocked, listed] = await Promise.all([
      r.send("unlock", { password: PASSWORD }),
      r.send("getWallets"),
    ]);
    expect(unlocked).toEqual({ success: true, data: { wallets: [] } });
    expect(listed).toEqual({ success: true, data: { wallets: [] } });
    expect(r.operations().slice(-2)).toEqual(["UNLOCK", "GET_WALLETS"]);
  });

  test("a second unlock succeeds and only its handle stays valid", async () => {
    const unlock = vi.spyOn(core, "unlockVault");
    const free = vi.spyOn(core, "freeVaultKey");
    try {
      expect((await r.send("unlock", { password: PASSWORD })).success).toBe(
        true,
      );
      const newKey = JSON.parse(unwrap(unlock.mock.results[0]!.value))
        .vaultKey as number;
      expect(free).toHaveBeenCalledTimes(1);
      const oldKey = free.mock.calls[0]![0];
      expect(oldKey).not.toBe(newKey);
      expect(core.getWallets(JSON.stringify(r.record()), oldKey)).toEqual(
        err("vmk slot not found"),
      );
      expect((await r.send("getWallets")).success).toBe(true);
    } finally {
      unlock.mockRestore();
      free.mockRestore();
    }
  });

  test("wallet writes, sealed secrets and the password check", async () => {
    const imported = await r.send("importWallet", {
      nickname: "Main",
      key: PHRASE_A,
    });
    expect(imported).toEqual({
      success: true,
      data: {
        wallet: expect.objectContaining({
          nickname: "Main",
          publicKey: ADDRESS_A,
        }),
      },
    });
    expect(
      await r.send("importWallet", { nickname: "Copy", key: PHRASE_A }),
    ).toEqual(failure("wallet Main already uses that private key"));
    expect(await r.send("checkPassword", { password: PASSWORD })).toEqual({
      success: true,
      data: { matches: true },
    });
    expect(await r.send("checkPassword", { password: "nope" })).toEqual(
      failure("failed to unwrap VMK"),
    );
    const exported = await r.send("exportWallet", { nickname: "Main" });
    expect(
      (
        exported.data as { wallet: { seedphrase: string[] } }
      ).wallet.seedphrase.join(" "),
    ).toBe(PHRASE_A);

    const sealed = await r.send("sealSecret", {
      context: "ctx-a",
      value: "api key ✓",
    });
    expect(sealed.success).toBe(true);
    const envelope = sealed.data as string;
    expect(await r.send("openSecret", { context: "ctx-a", envelope })).toEqual({
      success: true,
      data: "api key ✓",
    });
    expect(await r.send("openSecret", { context: "ctx-b", envelope })).toEqual(
      failure("Secret authentication failed"),
    );
    // the refused import and the failed check store nothing
    expect(r.operations().slice(-3)).toEqual([
      "IMPORT_WALLET",
      "CHECK_PASSWORD",
      "EXPORT_WALLET",
    ]);
  });

  test("signKeyproofV1 signs with the chain's message signature and verifies", async () => {
    const reply = await r.send("signKeyproofV1", {
      nickname: "Main",
      address: ADDRESS_A,
      message: HELLO.message,
    });
    // The published key of this phrase signing "hello": the chain wallet's own signature.
    expect(reply).toEqual({
      success: true,
      data: { signature: HELLO.signature, public_key: HELLO.public_key },
    });
    const logBefore = r.record().log.length;
    const login = "quillory.example wants you to sign in\nnonce: 8d1c";
    const signed = await r.send("signKeyproofV1", {
      nickname: "Main",
      address: ADDRESS_A,
      message: login,
    });
    const { signature, public_key } = signed.data as {
      signature: { chal: string; sig: string };
      public_key: string;
    };
    const bytes = new TextEncoder().encode(login);
    const { chal, sig } = signature;
    expect(public_key).toBe(POINT_TEXT_A);
    expect(core.verify_message(public_key, chal, sig, bytes)).toEqual(ok(true));
    expect(
      core.verify_message(
        public_key,
        chal,
        sig,
        new TextEncoder().encode(`${login}.`),
      ),
    ).toEqual(ok(false));
    expect(r.record().log.length).toBe(logBefore); // the export inside is not stored

    expect(
      await r.send("signKeyproofV1", {
        nickname: "Main",
        address: "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV",
        message: "m",
      }),
    ).toEqual(failure("Signing address mismatch"));
    expect(
      await r.send("signKeyproofV1", {
        nickname: "Nobody",
        address: ADDRESS_A,
        message: "m",
      }),
    ).toEqual(failure("wallet not found"));
  });

  test("a sealed secret opens after lock and unlock, and not after a wipe and a new vault", async () => {
    const envelope = (
      await r.send("sealSecret", { context: "rpc", value: "k" })
    ).data as string;
    r.file.items.set("morvex_rpc_keyproof_v1:acct", JSON.stringify(envelope));
    await r.send("lock");
    const again = await r.send("unlock", { password: PASSWORD });
    expect(again).toEqual({
      success: true,
      data: {
        wallets: [
          expect.objectContaining({ nickname: "Main", publicKey: ADDRESS_A }),
        ],
      },
    });
    expect(await r.send("openSecret", { context: "rpc", envelope })).toEqual({
      success: true,
      data: "k",
    });

    expect(await r.send("wipe")).toEqual({ success: true });
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: false, unlocked: false },
    });
    expect(r.file.peek("morvex_rpc_keyproof_v1:acct")).toBe(envelope);
    expect(await r.send("newVault", { password: PASSWORD })).toEqual({
      success: true,
    });
    expect(await r.send("openSecret", { context: "rpc", envelope })).toEqual(
      failure("Secret authentication failed"),
    );
  });
});

describe("stored values and the wallet file", () => {
  test("a malformed stored vault fails every reading message and is left in place", async () => {
    const r = rig();
    const bad = {
      kdf: { kdfType: "Argon2id", salt: "AA==", m: 8, t: 1, p: 1 },
      wrappedVmk: { nonce: "", ct: "", tag: "" },
      log: [],
      data: 42,
    };
    r.file.items.set(VAULT_STORAGE_KEY, JSON.stringify(bad));
    const invalid = failure(
      "Stored vault is invalid; preserve its data for recovery",
    );
    for (const [type, fields] of [
      ["status", {}],
      ["unlock", { password: PASSWORD }],
      ["newVault", { password: PASSWORD }],
      ["showLogs", {}],
    ] as const) {
      expect(await r.send(type, fields)).toEqual(invalid);
    }
    expect(r.file.peek(VAULT_STORAGE_KEY)).toEqual(bad);
    expect(r.file.writes).toBe(0);
  });

  test.each([
    ["kdf.m a string", (v: Record<string, any>) => (v.kdf.m = "8")],
    [
      "a log entry without operation",
      (v: Record<string, any>) => v.log.push({ timestamp: 1 }),
    ],
    [
      "a stored text instead of an object",
      (v: Record<string, any>) => JSON.stringify(v),
    ],
  ])("the stored value is refused with %s", async (_name, damage) => {
    const r = rig();
    const value: Record<string, any> = {
      kdf: { kdfType: "Argon2id", salt: "", m: 8, t: 1, p: 1 },
      wrappedVmk: { nonce: "", ct: "", tag: "" },
      log: [],
      data: "",
    };
    const stored = damage(value) ?? value;
    r.file.items.set(
      VAULT_STORAGE_KEY,
      JSON.stringify(typeof stored === "string" ? stored : value),
    );
    expect((await r.send("status")).error).toBe(
      "Stored vault is invalid; preserve its data for recovery",
    );
  });

  test("an unreadable wallet file fails with the host's text and nothing is written", async () => {
    const r = rig();
    r.file.unreadable = true;
    expect(await r.send("status")).toEqual(failure(UNREADABLE));
    expect(await r.send("newVault", { password: PASSWORD })).toEqual(
      failure(UNREADABLE),
    );
    expect(r.file.items.size).toBe(0);
  });

  test("a core failure to load is retried by the next message", async () => {
    let attempts = 0;
    const r = rig(new MemoryWalletFile(), async () => {
      attempts++;
      if (attempts === 1) throw new Error("network down");
      return core;
    });
    expect(await r.send("generateKey")).toEqual(failure("network down"));
    expect((await r.send("generateKey")).success).toBe(true);
    await r.send("generateKey");
    expect(attempts).toBe(2);
  });

  test("the status and the log come from the record without loading the core", async () => {
    let attempts = 0;
    const r = rig(new MemoryWalletFile(), async () => {
      attempts++;
      throw new Error("not yet");
    });
    expect(await r.send("status")).toEqual({
      success: true,
      data: { exists: false, unlocked: false },
    });
    expect(await r.send("showLogs")).toEqual(failure("Vault data missing"));
    expect(attempts).toBe(0);
  });

  test("unknown types, the fee constant, signing while locked and core results of the wrong shape", async () => {
    const broken = {
      ...core,
      generateKey: () => ok(JSON.stringify(["too", "few"])),
      validateWalletKey: core.validateWalletKey,
    };
    const r = rig(new MemoryWalletFile(), async () => broken);
    expect(await r.send("nothing")).toEqual(
      failure("Unknown vault message type"),
    );
    expect(await r.engine.handleVaultMessage(null as never)).toEqual(
      failure("Unknown vault message type"),
    );
    expect(await r.send("generateKey")).toEqual(
      failure("Invalid generateKey response from WASM"),
    );
    expect(await r.send("getMinNetworkFee")).toEqual({
      success: true,
      data: { fee: "256" },
    });
    // Send all needs no key, so a locked vault still plans it; bad input gets the core's text.
    expect(
      await r.send("maxSendAmount", {
        address: ADDRESS_A,
        notes: [],
        recipient: "not an address",
        privateOutputs: false,
      }),
    ).toEqual(failure(expect.stringMatching(/^invalid /) as never));
    expect(
      await r.send("maxSendAmount", { address: ADDRESS_A, notes: "[]" }),
    ).toEqual(failure("notes must be an array"));
    for (const type of ["createAndSignTxWithOptions", "signTxJam"])
      expect(await r.send(type, { nickname: "a", base64Jam: "AA==" })).toEqual(
        failure("Vault is locked"),
      );
    expect(await r.send("validateKey", { key: PHRASE_A })).toEqual({
      success: true,
      data: { address: ADDRESS_A },
    });
  });

  test("transaction files: converted and inspected without a vault, malformed answers refused", async () => {
    const raw = readFileSync(RAW_TX).toString("base64");
    const r = rig();
    const wallet = await r.send("toWalletTxJam", { base64Jam: raw });
    expect(wallet.success).toBe(true);
    const again = await r.send("toRawTxJam", { base64Jam: raw });
    expect(await r.send("toRawTxJam", { base64Jam: wallet.data })).toEqual({
      success: true,
      data: again.data,
    });
    const view = await r.send("inspectTxJam", { base64Jam: wallet.data });
    expect(view.data).toMatchObject({ format: "walletTransaction" });
    expect((await r.send("toRawTxJam", {})).error).toBe("base64Jam missing");

    const broken = rig(new MemoryWalletFile(), async () => ({
      ...core,
      toRawTxJam: () => ok(""),
      inspectTxJam: () => ok(JSON.stringify({ format: "other" })),
    }));
    expect(await broken.send("toRawTxJam", { base64Jam: raw })).toEqual(
      failure("Invalid toRawTxJam response from WASM"),
    );
    expect(await broken.send("inspectTxJam", { base64Jam: raw })).toEqual(
      failure("Invalid inspectTxJam response from WASM"),
    );
  });

  test("diagnostics carry the prefix and never a password", async () => {
    const info = vi.mocked(console.info);
    const error = vi.mocked(console.error);
    info.mockClear();
    error.mockClear();
    const r = rig();
    await r.send("unlock", { password: "secret-word-xyz" });
    const lines = [...info.mock.calls, ...error.mock.calls].map((call) =>
      call.join(" "),
    );
    expect(lines).toEqual([
      "[VaultWorker] loading wasm from test",
      "[VaultWorker] WASM initialized",
      "[VaultWorker] Error: Vault data missing",
    ]);
  });
});

describe("changing the password", () => {
  test("a refused old password or a failed write leaves the old password opening the vault", async () => {
    const r = rig();
    await r.send("newVault", { password: PASSWORD });
    const before = JSON.stringify(r.record());
    expect(
      await r.send("changePassword", {
        oldPassword: "wrong",
        newPassword: "New pass 8",
      }),
    ).toEqual(failure("failed to unwrap VMK"));
    expect(await r.send("changePassword", { oldPassword: PASSWORD })).toEqual(
      failure("newPassword missing"),
    );
    const set = r.file.set.bind(r.file);
    r.file.set = async () => {
      throw new Error("disk full");
    };
    expect(
      await r.send("changePassword", {
        oldPassword: PASSWORD,
        newPassword: "New pass 8",
      }),
    ).toEqual(failure("disk full"));
    r.file.set = set;
    expect(JSON.stringify(r.record())).toBe(before);
    await r.send("lock");
    expect((await r.send("unlock", { password: PASSWORD })).success).toBe(true);
  });

  test("after the change only the new password unlocks, and the session stays open", async () => {
    const r = rig();
    await r.send("newVault", { password: PASSWORD });
    await r.send("importWallet", { nickname: "Main", key: PHRASE_A });
    expect(
      await r.send("changePassword", {
        oldPassword: PASSWORD,
        newPassword: "New pass 8",
      }),
    ).toEqual({ success: true });
    expect(r.operations().at(-1)).toBe("CHANGE_PASSWORD");
    expect((await r.send("getWallets")).success).toBe(true);
    await r.send("lock");
    expect(await r.send("unlock", { password: PASSWORD })).toEqual(
      failure("failed to unwrap VMK"),
    );
    const reopened = await r.send("unlock", { password: "New pass 8" });
    expect(reopened).toEqual({
      success: true,
      data: {
        wallets: [expect.objectContaining({ nickname: "Main" })],
      },
    });
  });
});
