// quillory-cli vault over a record file: secrets only from standard input, files replaced in
// one step, never overwritten by `new`, and left untouched by every failure.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '../..');
const cli = process.env.QUILLORY_CLI || path.join(root, 'build/bin/quillory-cli');

function runCli(args, input = '') {
  return spawnSync(cli, ['vault', ...args], { input, encoding: 'utf8' });
}

function freshVault(password = 'pw') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-vault-cli-'));
  const file = path.join(dir, 'vault.json');
  const made = runCli(['new', file], `${password}\n`);
  assert.equal(made.status, 0, made.stderr);
  return { dir, file };
}

function expectFailure(result, message, status = 1) {
  assert.equal(result.status, status, result.stdout);
  assert.equal(result.stderr.trim(), message);
  assert.equal(result.stdout, '');
}

test('new writes a private record and never overwrites one', () => {
  const { dir, file } = freshVault();
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  const before = fs.readFileSync(file, 'utf8');
  expectFailure(runCli(['new', file], 'other\n'), `${file} already exists; not overwriting it`);
  assert.equal(fs.readFileSync(file, 'utf8'), before);
  assert.deepEqual(fs.readdirSync(dir), ['vault.json']);
});

test('a session stores its log entries and failures leave the file as it was', () => {
  const { dir, file } = freshVault('pw');
  const unlocked = runCli(['unlock', file], 'pw\r\n');
  assert.equal(unlocked.status, 0, unlocked.stderr);
  assert.deepEqual(JSON.parse(unlocked.stdout), { wallets: [] });
  const before = fs.readFileSync(file, 'utf8');
  expectFailure(runCli(['unlock', file], 'pw \n'), 'failed to unwrap VMK');
  expectFailure(runCli(['export', file, 'main'], 'pw\n'), 'wallet not found');
  expectFailure(runCli(['rename', file, 'a', 'b'], 'pw\n'), 'wallet not found');
  expectFailure(runCli(['delete', file, 'a'], 'pw\n'), 'wallet not found');
  expectFailure(runCli(['unlock', file]), 'password missing on standard input');
  assert.equal(fs.readFileSync(file, 'utf8'), before);
  const logs = runCli(['logs', file]);
  assert.equal(logs.status, 0, logs.stderr);
  assert.deepEqual(JSON.parse(logs.stdout).logs.map((e) => e.operation), ['BUILD_VAULT', 'UNLOCK']);
  assert.deepEqual(fs.readdirSync(dir), ['vault.json']);
});

test('a file that is not a record is reported and never rewritten', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-vault-cli-'));
  const file = path.join(dir, 'vault.json');
  fs.writeFileSync(file, '{"kdf": 1}');
  expectFailure(runCli(['unlock', file], 'pw\n'),
    'failed to deserialize vault: invalid type for `kdf`: expected an object');
  expectFailure(runCli(['logs', file]),
    'failed to deserialize vault: invalid type for `kdf`: expected an object');
  assert.equal(fs.readFileSync(file, 'utf8'), '{"kdf": 1}');
});

test('passwords are never taken from arguments', () => {
  const result = runCli(['unlock', 'file', 'password']);
  assert.equal(result.status, 2);
  assert.match(result.stderr, /^usage: /);
});
