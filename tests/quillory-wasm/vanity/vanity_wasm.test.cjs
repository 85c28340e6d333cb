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

test("every lane of a batch derives the wallet's own address", async () => {
  // The known phrase placed in each lane in turn: vector and plain 64-bit lanes alike.
  const m = await load("quillory_vanity_wasm");
  const { lanes } = value(m.vanity_lanes());
  assert.ok(lanes >= 3, `lanes ${lanes}`);
  value(m.vanity_set_prefix(address, false));
  for (let lane = 0; lane < lanes; ++lane) {
    value(m.vanity_mnemonic_start(minus(entropyHex, lane)));
    const batch = value(m.vanity_mnemonic_batch(lanes));
    assert.deepStrictEqual(
      [batch.status, batch.tested],
      [1, lane + 1],
      `lane ${lane}`,
    );
    assert.strictEqual(value(m.vanity_mnemonic_verify()).pkh, address);
  }
  value(m.vanity_clear());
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

// The largest starting key: s + 2^32 - 1 is the group order minus one.
const lastSeed = Buffer.from(
  "7af2599b3b3f22d0563fbf0f990a37b5327aa72330157722d443623daed4accf",
  "hex",
);

test("the private-key walk's matches import to their own address", async () => {
  const m = await load("quillory_vanity_wasm");
  const core = await load("quillory_core_wasm");
  for (const [prefix, insensitive] of [
    ["2", false],
    ["E", true],
  ]) {
    value(m.vanity_set_prefix(prefix, insensitive));
    value(m.vanity_reset(1));
    while (!value(m.vanity_set_seed(0, require("crypto").randomBytes(32))));
    value(m.vanity_cpu_start());
    let batch;
    do batch = value(m.vanity_cpu_batch(128));
    while (batch.status === 0);
    assert.strictEqual(batch.status, 1);
    const offset = value(m.vanity_cpu_match_offset());
    assert.strictEqual(value(m.vanity_cpu_attempts()), offset + 1);
    const raw = value(m.vanity_verify_match(0, offset));
    const rawDoc = JSON.parse(new TextDecoder().decode(raw.keyDocument));
    assert.deepStrictEqual(Object.keys(rawDoc), [
      "secret_key_hex_be",
      "secret_key_base58",
      "pkh",
      "public_key_base58",
    ]);
    const chainCode = require("crypto").randomBytes(32);
    const extended = value(
      m.vanity_verify_extended_match(0, offset, chainCode),
    );
    const doc = JSON.parse(new TextDecoder().decode(extended.keyDocument));
    assert.strictEqual(doc.derivation_path, "m");
    const wallet = JSON.parse(value(core.walletFromKey(doc.zprv)));
    assert.strictEqual(wallet.publicKey, raw.pkh);
    assert.strictEqual(wallet.publicKey, extended.pkh);
    assert.strictEqual(wallet.privateKey, rawDoc.secret_key_base58);
    assert.strictEqual(rawDoc.secret_key_hex_be, doc.secret_key_hex_be);
    const first = raw.pkh[0];
    assert.ok(insensitive ? "3Ee".includes(first) : first === prefix, raw.pkh);
  }
});

test("the private-key walk refuses bad input with its messages", async () => {
  const m = await load("quillory_vanity_wasm");
  fails(m.vanity_reset(1), "Invalid private key search state.");
  value(m.vanity_set_prefix("nockchain", false));
  fails(m.vanity_reset(0), "Choose between 1 and 256 GPU lanes.");
  fails(m.vanity_reset(257), "Choose between 1 and 256 GPU lanes.");
  value(m.vanity_reset(2));
  fails(m.vanity_cpu_start(), "Invalid private key search state.");
  fails(m.vanity_cpu_batch(1), "Invalid private key search state.");
  assert.strictEqual(value(m.vanity_set_seed(0, new Uint8Array(32))), false);
  const past = Buffer.from(lastSeed);
  past[31] += 1;
  assert.strictEqual(value(m.vanity_set_seed(0, past)), false);
  fails(m.vanity_set_seed(0, new Uint8Array(31)), "The seed must be 32 bytes.");
  fails(m.vanity_set_seed(2, lastSeed), "Invalid search lane.");
  assert.strictEqual(value(m.vanity_set_seed(1, lastSeed)), true);
  fails(
    m.vanity_verify_match(1, 0),
    "Private key recovery verification failed.",
  );
  fails(
    m.vanity_verify_match(1, 4294967295),
    "Search offset range exhausted. Start a fresh search.",
  );
  fails(
    m.vanity_verify_extended_match(1, 0, new Uint8Array(8)),
    "The chain code must be 32 bytes.",
  );
  value(m.vanity_clear());
  fails(
    m.vanity_reference_candidate(1, 0),
    "Invalid private key search state.",
  );
});
