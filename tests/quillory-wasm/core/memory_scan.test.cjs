// Secrets stay out of the secret core's linear memory once their call is over. The scenario is
// the onboarding and sign-in path at the module's own surface: build a vault, import a fresh
// phrase, lock, unlock, sign a Keyproof login by nickname, lock; then the whole memory (heap,
// stack and static data) is searched for the password, the phrase, the zprv and the private key.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fails, value } = require("../common/envelope.cjs");

const dist = path.resolve(__dirname, "../../../build/wasm-dist");

function loadCore() {
  const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
  return factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
}

const B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
function base58Bytes(text) {
  let value = 0n;
  for (const char of text) value = value * 58n + BigInt(B58.indexOf(char));
  const bytes = [];
  for (; value > 0n; value >>= 8n) bytes.unshift(Number(value & 0xffn));
  return Buffer.from(bytes);
}

// A secret and its 16-byte pieces: a leftover copy of any 31 bytes of it contains one piece.
function pieces(secret) {
  const out = [secret];
  for (let at = 0; at + 16 <= secret.length; at += 16)
    out.push(secret.subarray(at, at + 16));
  return out;
}

test("after create, unlock, signing and lock no secret is left in the module memory", async () => {
  const core = await loadCore();
  const password = new TextEncoder().encode("Quartz-meadow 9902 ?");
  const passwordText = Buffer.from(password).toString();

  const built = JSON.parse(value(core.buildVault(password)));
  const words = JSON.parse(value(core.generateKey()));
  const phrase = words.join(" ");
  const imported = JSON.parse(
    value(
      core.importWallet(
        JSON.stringify(built.vault),
        built.vaultKey,
        "Main",
        phrase,
      ),
    ),
  );
  const locked = JSON.parse(
    value(core.lockVault(JSON.stringify(imported.vault), built.vaultKey)),
  );
  const record = JSON.stringify({ ...imported.vault, log: locked.log });
  const unlocked = JSON.parse(value(core.unlockVault(password, record)));
  password.fill(0);
  const address = unlocked.wallets[0].publicKey;
  const signed = JSON.parse(
    value(
      core.signKeyproofV1(
        JSON.stringify(unlocked.vault),
        unlocked.vaultKey,
        "Main",
        address,
        "sign in",
      ),
    ),
  );
  assert.equal(typeof signed.public_key, "string");
  value(core.lockVault(JSON.stringify(unlocked.vault), unlocked.vaultKey));

  // The key record, from a second instance whose memory is not the one searched.
  const wallet = JSON.parse(value((await loadCore()).walletFromKey(phrase)));
  const key = base58Bytes(wallet.privateKey);
  assert.equal(key.length, 32);
  const needles = {
    password: Buffer.from(passwordText),
    phrase: Buffer.from(phrase),
    "phrase as a word list": Buffer.from(
      JSON.stringify(words.slice(0, 4)).slice(1, -1),
    ),
    zprv: Buffer.from(wallet.extendedPrivateKey),
    "private key text": Buffer.from(wallet.privateKey),
    "private key bytes": key,
    "private key scalar words": Buffer.from(key).reverse(),
  };
  const memory = Buffer.from(core.HEAPU8.buffer);
  const found = Object.keys(needles).filter((name) =>
    pieces(needles[name]).some((piece) => memory.includes(piece)),
  );
  assert.deepEqual(found, []);
});

// A refusal of a later secret argument must not strand the secrets read before it: each case
// passes a good first secret (as bytes, or as text) and a second one of the wrong kind.
test("a refused second secret answers a failure and leaves the first one wiped", async () => {
  const core = await loadCore();
  const bytes = Buffer.alloc(64);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 37 + 11) & 0xff;
  const text = bytes.toString("hex");
  const refused = "the random bytes must be a string or a Uint8Array";
  const cases = [
    { first: new Uint8Array(bytes), second: 42, needle: bytes },
    { first: text, second: {}, needle: Buffer.from(text) },
    { first: new Uint8Array(bytes), second: [7, 7, 7], needle: bytes },
  ];
  for (const { first, second, needle } of cases) {
    fails(core.shamir_split_coil(first, 2, 3, second), refused);
    const memory = Buffer.from(core.HEAPU8.buffer);
    assert.deepEqual(
      pieces(needle).filter((piece) => memory.includes(piece)),
      [],
      `${typeof first} first secret left in memory`,
    );
  }
});
