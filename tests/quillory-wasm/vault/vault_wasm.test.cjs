// The vault core compiled to WebAssembly (in the secret core module), run under Node against the native build: a record
// made by either side must unlock on the other, and the core's failures must keep their texts.
// Run: node --test tests/quillory-wasm/vault/ (after the wasm and native builds).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const keys = require("../common/keys.cjs");
const { fails, value } = require("../common/envelope.cjs");

const root = path.resolve(__dirname, "../../..");
const dist = path.join(root, "build/wasm-dist");
const cli =
  process.env.QUILLORY_CLI || path.join(root, "build/bin/quillory-cli");

async function loadVault() {
  const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
  return factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
}

function tempFile(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillory-vault-"));
  return path.join(dir, name);
}

function runCli(args, input) {
  return spawnSync(cli, ["vault", ...args], { input, encoding: "utf8" });
}

const operations = (record) => record.log.map((entry) => entry.operation);

let vault;
test.before(async () => {
  vault = await loadVault();
});

test("a record made natively unlocks in WebAssembly with its password only", () => {
  const file = tempFile("native.json");
  const made = runCli(["new", file], "native pass\n");
  assert.equal(made.status, 0, made.stderr);
  const record = fs.readFileSync(file, "utf8");
  for (const wrong of ["Native pass", "native pass ", "native pas"]) {
    fails(vault.unlockVault(wrong, record), "failed to unwrap VMK");
  }
  const unlocked = JSON.parse(value(vault.unlockVault("native pass", record)));
  assert.deepEqual(unlocked.wallets, []);
  assert.deepEqual(operations(unlocked.vault), ["BUILD_VAULT", "UNLOCK"]);
  value(vault.freeVaultKey(unlocked.vaultKey));
});

test("a record made in WebAssembly unlocks natively", () => {
  const built = JSON.parse(value(vault.buildVault("wasm pass")));
  assert.deepEqual(Object.keys(built.vault), [
    "kdf",
    "wrappedVmk",
    "log",
    "data",
  ]);
  const { kdfType, m, t, p } = built.vault.kdf;
  assert.deepEqual(
    { kdfType, m, t, p },
    { kdfType: "Argon2id", m: 131072, t: 3, p: 1 },
  );
  const file = tempFile("wasm.json");
  fs.writeFileSync(file, JSON.stringify(built.vault));
  const wrong = runCli(["unlock", file], "wasm pass \n");
  assert.equal(wrong.status, 1);
  assert.equal(wrong.stderr.trim(), "failed to unwrap VMK");
  const right = runCli(["unlock", file], "wasm pass\n");
  assert.equal(right.status, 0, right.stderr);
  assert.deepEqual(JSON.parse(right.stdout), { wallets: [] });
  const stored = JSON.parse(fs.readFileSync(file, "utf8"));
  assert.deepEqual(operations(stored), ["BUILD_VAULT", "UNLOCK"]);
  value(vault.freeVaultKey(built.vaultKey));
});

test("a changed password opens the rewrapped record and the old one no longer does", () => {
  const built = JSON.parse(value(vault.buildVault("old pw")));
  const record = JSON.stringify(built.vault);
  fails(
    vault.changePassword("wrong", "new pw", record, built.vaultKey),
    "failed to unwrap VMK",
  );
  const changed = JSON.parse(
    value(vault.changePassword("old pw", "new pw", record, built.vaultKey)),
  );
  assert.equal(changed.vaultKey, built.vaultKey);
  assert.equal(changed.vault.data, built.vault.data);
  assert.deepEqual(operations(changed.vault), [
    "BUILD_VAULT",
    "CHANGE_PASSWORD",
  ]);
  const next = JSON.stringify(changed.vault);
  fails(vault.unlockVault("old pw", next), "failed to unwrap VMK");
  const reopened = JSON.parse(value(vault.unlockVault("new pw", next)));
  value(vault.freeVaultKey(reopened.vaultKey));
  value(vault.freeVaultKey(built.vaultKey));
});

test("handles count up, operations log themselves and a locked handle is gone", () => {
  const built = JSON.parse(value(vault.buildVault("pw")));
  const record = JSON.stringify(built.vault);
  const key = built.vaultKey;
  assert.ok(key >= 1);
  const listed = JSON.parse(value(vault.getWallets(record, key)));
  assert.equal(listed.vaultKey, key);
  assert.deepEqual(operations(listed.vault), ["BUILD_VAULT", "GET_WALLETS"]);
  assert.equal(listed.vault.data, built.vault.data);
  const checked = JSON.parse(value(vault.checkPassword("pw", record, key)));
  assert.equal(checked.matches, true);
  fails(vault.checkPassword("PW", record, key), "failed to unwrap VMK");
  const locked = JSON.parse(value(vault.lockVault(record, key)));
  assert.deepEqual(
    locked.log.map((e) => e.operation),
    ["BUILD_VAULT", "LOCK"],
  );
  for (const call of [
    () => vault.getWallets(record, key),
    () => vault.getPubkey(record, key, "a"),
    () => vault.renameWallet(record, key, "a", "b"),
    () => vault.deleteWallet(record, key, "a"),
    () => vault.exportWallet(record, key, "a"),
    () => vault.lockVault(record, key),
    () => vault.freeVaultKey(key),
    () => vault.sealSecret(key, "ctx", "v"),
  ]) {
    fails(call(), "vmk slot not found");
  }
  const again = JSON.parse(value(vault.unlockVault("pw", record)));
  assert.ok(again.vaultKey > key);
  value(vault.freeVaultKey(again.vaultKey));
});

test("damaged records fail with their messages", () => {
  const built = JSON.parse(value(vault.buildVault("pw")));
  value(vault.freeVaultKey(built.vaultKey));
  const damage = (edit) => {
    const copy = structuredClone(built.vault);
    edit(copy);
    return JSON.stringify(copy);
  };
  const cases = [
    [
      (v) => {
        v.kdf.kdfType = "Argon2d";
      },
      "unsupported KDF type",
    ],
    [
      (v) => {
        v.kdf.t = 0;
      },
      "argon2 params: time cost is too small",
    ],
    [
      (v) => {
        v.wrappedVmk.nonce = Buffer.from(v.wrappedVmk.nonce, "base64")
          .subarray(0, 11)
          .toString("base64");
      },
      "wrappedVmk.nonce has invalid length",
    ],
    [
      (v) => {
        const chars = [...v.data];
        chars[30] = chars[30] === "A" ? "B" : "A";
        v.data = chars.join("");
      },
      "failed to decrypt vault data",
    ],
    [
      (v) => {
        v.data = 5;
      },
      "failed to deserialize vault: invalid type for `data`: expected a string",
    ],
  ];
  for (const [edit, message] of cases) {
    fails(vault.unlockVault("pw", damage(edit)), message);
  }
});

test("sealed secrets open only with their context and their vault", () => {
  const a = JSON.parse(value(vault.buildVault("pw")));
  const envelope = value(vault.sealSecret(a.vaultKey, "rpc:main", "api key"));
  assert.equal(
    value(vault.openSecret(a.vaultKey, "rpc:main", envelope)),
    "api key",
  );
  fails(
    vault.openSecret(a.vaultKey, "rpc:other", envelope),
    "Secret authentication failed",
  );
  fails(
    vault.openSecret(a.vaultKey, "rpc:main", "AAAA"),
    "Invalid secret envelope",
  );
  value(vault.lockVault(JSON.stringify(a.vault), a.vaultKey));
  const reopened = JSON.parse(
    value(vault.unlockVault("pw", JSON.stringify(a.vault))),
  );
  assert.equal(
    value(vault.openSecret(reopened.vaultKey, "rpc:main", envelope)),
    "api key",
  );
  const b = JSON.parse(value(vault.buildVault("pw")));
  fails(
    vault.openSecret(b.vaultKey, "rpc:main", envelope),
    "Secret authentication failed",
  );
});

test("wallets imported on either side read the same on the other", () => {
  const file = tempFile("shared.json");
  assert.equal(runCli(["new", file], "pw\n").status, 0);
  const native = runCli(["import", file, "a"], `pw\n${keys.phraseA}\n`);
  assert.equal(native.status, 0, native.stderr);
  const unlocked = JSON.parse(
    value(vault.unlockVault("pw", fs.readFileSync(file, "utf8"))),
  );
  assert.deepEqual(
    unlocked.wallets.map((w) => [w.nickname, w.publicKey]),
    [["a", keys.addressA]],
  );
  const record = JSON.stringify(unlocked.vault);
  const key = unlocked.vaultKey;
  fails(
    vault.importWallet(record, key, "b", keys.zprvA),
    "wallet a already uses that private key",
  );
  const added = JSON.parse(
    value(vault.importWallet(record, key, "b", keys.phraseB)),
  );
  assert.equal(added.wallet.publicKey, keys.addressB);
  fails(
    vault.renameWallet(JSON.stringify(added.vault), key, "a", "b"),
    "nickname already exists",
  );
  assert.equal(
    JSON.parse(
      value(vault.renameWallet(JSON.stringify(added.vault), key, "a", "a")),
    ).wallet.nickname,
    "a",
  );
  fs.writeFileSync(file, JSON.stringify(added.vault));
  value(vault.freeVaultKey(key));
  const exported = runCli(["export", file, "b"], "pw\n");
  assert.equal(exported.status, 0, exported.stderr);
  assert.equal(JSON.parse(exported.stdout).seedphrase.join(" "), keys.phraseB);
});

test("new phrases have 24 words and keys check to their address", () => {
  const words = JSON.parse(value(vault.generateKey()));
  assert.equal(words.length, 24);
  assert.notDeepEqual(JSON.parse(value(vault.generateKey())), words);
  assert.match(
    value(vault.validateWalletKey(words.join(" "))),
    /^[1-9A-HJ-NP-Za-km-z]{40,55}$/,
  );
  assert.equal(
    value(vault.validateWalletKey(`  ${keys.phraseA}\n`)),
    keys.addressA,
  );
  assert.equal(value(vault.validateWalletKey(keys.zprvA)), keys.addressA);
  fails(
    vault.validateWalletKey("abandon ".repeat(11) + "about"),
    "expected 24 mnemonic words, received 12",
  );
});

test("two vaults with one password share no random field", () => {
  const [a, b] = [
    JSON.parse(value(vault.buildVault("same"))),
    JSON.parse(value(vault.buildVault("same"))),
  ];
  assert.notEqual(a.vault.kdf.salt, b.vault.kdf.salt);
  for (const field of ["nonce", "ct", "tag"]) {
    assert.notEqual(a.vault.wrappedVmk[field], b.vault.wrappedVmk[field]);
  }
  assert.notEqual(a.vault.data.slice(0, 16), b.vault.data.slice(0, 16));
  // Different master keys: an envelope of one vault does not open in the other.
  const envelope = value(vault.sealSecret(a.vaultKey, "ctx", "v"));
  fails(
    vault.openSecret(b.vaultKey, "ctx", envelope),
    "Secret authentication failed",
  );
  value(vault.freeVaultKey(a.vaultKey));
  value(vault.freeVaultKey(b.vaultKey));
});

test("secret arguments may come as bytes, which the caller then wipes", () => {
  const password = new TextEncoder().encode("byte pass");
  const built = JSON.parse(value(vault.buildVault(password)));
  password.fill(0);
  const record = JSON.stringify(built.vault);
  fails(
    vault.checkPassword(new Uint8Array(9), record, built.vaultKey),
    "failed to unwrap VMK",
  );
  assert.equal(
    JSON.parse(value(vault.checkPassword("byte pass", record, built.vaultKey)))
      .matches,
    true,
  );
  const added = JSON.parse(
    value(
      vault.importWallet(
        record,
        built.vaultKey,
        "a",
        new TextEncoder().encode(keys.phraseA),
      ),
    ),
  );
  assert.equal(added.wallet.publicKey, keys.addressA);
  value(vault.freeVaultKey(built.vaultKey));
});

test("the Keyproof login is signed inside the core by nickname, with the vault unlocked", () => {
  const built = JSON.parse(value(vault.buildVault("pw")));
  const key = built.vaultKey;
  const record = JSON.stringify(
    JSON.parse(
      value(
        vault.importWallet(JSON.stringify(built.vault), key, "a", keys.phraseA),
      ),
    ).vault,
  );
  const message =
    "Kestrelite Keyproof authentication\nAddress: " + keys.addressA;
  const answer = JSON.parse(
    value(vault.signKeyproofV1(record, key, "a", keys.addressA, message)),
  );
  assert.deepEqual(Object.keys(answer), ["signature", "public_key"]);
  const { chal, sig } = answer.signature;
  const bytes = new TextEncoder().encode(message);
  assert.equal(
    value(vault.verify_message(answer.public_key, chal, sig, bytes)),
    true,
  );
  assert.equal(
    value(
      vault.verify_message(answer.public_key, chal, sig, bytes.subarray(1)),
    ),
    false,
  );
  fails(
    vault.signKeyproofV1(record, key, "a", keys.addressB, message),
    "Signing address mismatch",
  );
  fails(
    vault.signKeyproofV1(record, key, "b", keys.addressA, message),
    "wallet not found",
  );
  value(vault.lockVault(record, key));
  fails(
    vault.signKeyproofV1(record, key, "a", keys.addressA, message),
    "vmk slot not found",
  );
});
