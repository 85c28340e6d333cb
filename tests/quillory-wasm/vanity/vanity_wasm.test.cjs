// The custom-address search module under Node: `node --test tests/quillory-wasm/vanity/` after building
// the wasm preset. Its addresses must be the wallet's own (the secret core's import).
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { fails, value } = require("../common/envelope.cjs");

const dist = path.join(__dirname, "..", "..", "..", "build", "wasm-dist");

const phrase =
  "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt " +
  "salon village raccoon chair demise neutral school confirm";
const address = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
// The entropy of `phrase`.
const entropyHex =
  "bc97ab257ba819b64ae2cc04fd83de2e6ea19b2415f5be9e82c112e3a529f031";

async function load(name) {
  return require(path.join(dist, `${name}.node.cjs`))({
    wasmBinary: fs.readFileSync(path.join(dist, `${name}.node.wasm`)),
  });
}

function minus(hex, k) {
  return Buffer.from(
    (BigInt("0x" + hex) - BigInt(k)).toString(16).padStart(64, "0"),
    "hex",
  );
}

test("the search reaches the known phrase and verifies it as the wallet does", async () => {
  const m = await load("quillory_vanity_wasm");
  const core = await load("quillory_core_wasm");
  assert.strictEqual(
    JSON.parse(value(core.walletFromKey(phrase))).publicKey,
    address,
  );
  value(m.vanity_set_prefix(address, false));
  value(m.vanity_mnemonic_start(minus(entropyHex, 3)));
  let tested = 0;
  let batch;
  do {
    batch = value(m.vanity_mnemonic_batch(64));
    tested += batch.tested;
  } while (batch.status === 0 && tested < 16);
  assert.strictEqual(batch.status, 1);
  assert.strictEqual(tested, 4);
  const found = value(m.vanity_mnemonic_verify());
  assert.strictEqual(found.pkh, address);
  const doc = JSON.parse(new TextDecoder().decode(found.keyDocument));
  assert.deepStrictEqual(Object.keys(doc), [
    "mnemonic",
    "derivation_path",
    "passphrase",
    "secret_key_hex_be",
    "secret_key_base58",
    "pkh",
    "public_key_base58",
  ]);
  assert.strictEqual(doc.mnemonic, phrase);
  assert.strictEqual(doc.pkh, address);
  value(m.vanity_clear());
  fails(m.vanity_mnemonic_verify(), /Mnemonic recovery verification failed\./);
});

test("a short search hands over a phrase whose wallet has the prefix", async () => {
  const m = await load("quillory_vanity_wasm");
  const core = await load("quillory_core_wasm");
  for (const [prefix, insensitive] of [
    ["2", false],
    ["E", true],
  ]) {
    value(m.vanity_set_prefix(prefix, insensitive));
    value(m.vanity_mnemonic_start(require("crypto").randomBytes(32)));
    let batch;
    do batch = value(m.vanity_mnemonic_batch(1));
    while (batch.status === 0);
    assert.strictEqual(batch.status, 1);
    const found = value(m.vanity_mnemonic_verify());
    const doc = JSON.parse(new TextDecoder().decode(found.keyDocument));
    const wallet = JSON.parse(value(core.walletFromKey(doc.mnemonic)));
    assert.strictEqual(wallet.publicKey, found.pkh);
    const first = found.pkh[0];
    assert.ok(
      insensitive ? "3Ee".includes(first) : first === prefix,
      found.pkh,
    );
  }
});

test("prefixes and estimates", async () => {
  const m = await load("quillory_vanity_wasm");
  fails(m.vanity_set_prefix("", false), /Use a prefix of 1 to 55 characters\./);
  fails(m.vanity_set_prefix("n0ck", false), /This prefix cannot match\./);
  const masks = value(m.vanity_set_prefix("N0CK", true));
  assert.strictEqual(masks.length, 110);
  assert.ok(
    Math.abs(value(m.vanity_expected_attempts("nock", false)) / 1.41e8 - 1) <
      0.01,
  );
  assert.strictEqual(value(m.vanity_expected_attempts("12", false)), null);
  fails(m.vanity_mnemonic_start(new Uint8Array(31)), /32 bytes/);
  fails(
    m.vanity_mnemonic_start(32),
    "the entropy must be a string or a Uint8Array",
  );
});
