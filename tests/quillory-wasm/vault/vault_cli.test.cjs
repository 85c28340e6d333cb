// quillory-cli vault over a record file: secrets only from standard input, files replaced in
// one step, never overwritten by `new`, and left untouched by every failure.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { spawnSync } = require("node:child_process");
const keys = require("../common/keys.cjs");

const root = path.resolve(__dirname, "../../..");
const cli =
  process.env.QUILLORY_CLI || path.join(root, "build/bin/quillory-cli");

function runCli(args, input = "") {
  return spawnSync(cli, ["vault", ...args], { input, encoding: "utf8" });
}

function freshVault(password = "pw") {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillory-vault-cli-"));
  const file = path.join(dir, "vault.json");
  const made = runCli(["new", file], `${password}\n`);
  assert.equal(made.status, 0, made.stderr);
  return { dir, file };
}

function expectFailure(result, message, status = 1) {
  assert.equal(result.status, status, result.stdout);
  assert.equal(result.stderr.trim(), message);
  assert.equal(result.stdout, "");
}

test("new writes a private record and never overwrites one", () => {
  const { dir, file } = freshVault();
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  const before = fs.readFileSync(file, "utf8");
  expectFailure(
    runCli(["new", file], "other\n"),
    `${file} already exists; not overwriting it`,
  );
  assert.equal(fs.readFileSync(file, "utf8"), before);
  const empty = path.join(dir, "empty.json");
  expectFailure(
    runCli(["new", empty], "\n"),
    "password missing on standard input",
  );
  assert.deepEqual(fs.readdirSync(dir), ["vault.json"]);
});

test("a session stores its log entries and failures leave the file as it was", () => {
  const { dir, file } = freshVault("pw");
  const unlocked = runCli(["unlock", file], "pw\r\n");
  assert.equal(unlocked.status, 0, unlocked.stderr);
  assert.deepEqual(JSON.parse(unlocked.stdout), { wallets: [] });
  const before = fs.readFileSync(file, "utf8");
  expectFailure(runCli(["unlock", file], "pw \n"), "failed to unwrap VMK");
  expectFailure(runCli(["export", file, "main"], "pw\n"), "wallet not found");
  expectFailure(runCli(["rename", file, "a", "b"], "pw\n"), "wallet not found");
  expectFailure(runCli(["delete", file, "a"], "pw\n"), "wallet not found");
  expectFailure(runCli(["unlock", file]), "password missing on standard input");
  expectFailure(
    runCli(["unlock", file], "\n"),
    "password missing on standard input",
  );
  assert.equal(fs.readFileSync(file, "utf8"), before);
  const logs = runCli(["logs", file]);
  assert.equal(logs.status, 0, logs.stderr);
  assert.deepEqual(
    JSON.parse(logs.stdout).logs.map((e) => e.operation),
    ["BUILD_VAULT", "UNLOCK"],
  );
  assert.deepEqual(fs.readdirSync(dir), ["vault.json"]);
});

test("wallets are imported, exported, renamed and deleted through sessions", () => {
  const { file } = freshVault("pw");
  const imported = runCli(["import", file, "main"], `pw\n${keys.phraseA}\n`);
  assert.equal(imported.status, 0, imported.stderr);
  assert.equal(JSON.parse(imported.stdout).wallet.publicKey, keys.addressA);
  expectFailure(
    runCli(["import", file, "copy"], `pw\n${keys.zprvA}\n`),
    "wallet main already uses that private key",
  );
  expectFailure(
    runCli(["import", file, "other"], "pw\n"),
    "key missing on standard input",
  );
  expectFailure(
    runCli(["import", file, "other"], "pw\n\n"),
    "key missing on standard input",
  );
  const exported = runCli(["export", file, "main"], "pw\n");
  assert.equal(exported.status, 0, exported.stderr);
  const wallet = JSON.parse(exported.stdout);
  assert.equal(wallet.extendedPrivateKey, keys.zprvA);
  assert.equal(wallet.seedphrase.join(" "), keys.phraseA);
  const renamed = runCli(["rename", file, "main", "savings"], "pw\n");
  assert.equal(
    JSON.parse(renamed.stdout).wallet.nickname,
    "savings",
    renamed.stderr,
  );
  const deleted = runCli(["delete", file, "savings"], "pw\n");
  assert.deepEqual(
    JSON.parse(deleted.stdout),
    { deleted: true },
    deleted.stderr,
  );
  const logs = JSON.parse(runCli(["logs", file]).stdout).logs.map(
    (e) => e.operation,
  );
  assert.deepEqual(logs, [
    "BUILD_VAULT",
    "UNLOCK",
    "IMPORT_WALLET",
    "UNLOCK",
    "EXPORT_WALLET",
    "UNLOCK",
    "RENAME_WALLET",
    "UNLOCK",
    "DELETE_WALLET",
  ]);
});

test("a file that is not a record is reported and never rewritten", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quillory-vault-cli-"));
  const file = path.join(dir, "vault.json");
  fs.writeFileSync(file, '{"kdf": 1}');
  expectFailure(
    runCli(["unlock", file], "pw\n"),
    "failed to deserialize vault: invalid type for `kdf`: expected an object",
  );
  expectFailure(
    runCli(["logs", file]),
    "failed to deserialize vault: invalid type for `kdf`: expected an object",
  );
  assert.equal(fs.readFileSync(file, "utf8"), '{"kdf": 1}');
});

test("passwords are never taken from arguments", () => {
  const result = runCli(["unlock", "file", "password"]);
  assert.equal(result.status, 2);
  assert.match(result.stderr, /^usage: /);
});
