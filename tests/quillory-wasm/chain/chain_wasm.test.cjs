// The chain model's WebAssembly module under Node: its exports answer the boundary's one
// envelope and never throw. Run: node --test tests/quillory-wasm/chain/ (after the wasm build).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fails, value } = require("../common/envelope.cjs");

const root = path.join(__dirname, "..", "..", "..");
const dist = path.join(root, "build", "wasm-dist");
const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

let chain;
test.before(async () => {
  const factory = require(path.join(dist, "quillory_chain_wasm.node.cjs"));
  chain = await factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_chain_wasm.node.wasm"),
    ),
  });
});

test("digest texts and limbs convert both ways", () => {
  const limbs = value(chain.hash_b58_to_limbs(ADDRESS));
  assert.equal(limbs.length, 5);
  assert.equal(value(chain.tip5_limbs_b58(limbs)), ADDRESS);
  fails(
    chain.hash_b58_to_limbs("1" + ADDRESS),
    "Non-canonical base58 encoding",
  );
  fails(chain.tip5_limbs_b58(["1", "x", "3", "4", "5"]), "invalid u64 limb");
});

test("byte atoms jam and cue back, and a bad jam is a failure", () => {
  const atom = new Uint8Array([1, 2, 3, 250]);
  const jammed = value(chain.jam_byte_atom(atom));
  assert.deepEqual([...value(chain.cue_byte_atom(jammed))], [...atom]);
  const raw = fs.readFileSync(
    path.join(root, "tests", "fixtures", "chain", "v1", "raw-tx.jam"),
  );
  assert.equal(typeof value(chain.inspect_noun(new Uint8Array(raw))), "string");
  assert.equal(chain.cue_byte_atom(new Uint8Array([])).ok, false);
});

test("a raw transaction as nested pairs jams back bit for bit", () => {
  const raw = new Uint8Array(
    fs.readFileSync(
      path.join(root, "tests", "fixtures", "chain", "v1", "raw-tx.jam"),
    ),
  );
  let end = raw.length;
  while (end > 0 && raw[end - 1] === 0) end--;
  const nested = value(chain.cue_nested(raw));
  assert.equal(typeof nested, "string");
  assert.deepEqual(
    [...value(chain.jam_nested(nested))],
    [...raw.slice(0, end)],
  );
  fails(
    chain.jam_nested("[1, 2]"),
    "a noun must be an atom text or a pair [head, tail]",
  );
  fails(
    chain.jam_nested("not json"),
    "expected a noun as nested pairs (JSON text)",
  );
});

test("a pkh lock's condition, root and first name", () => {
  const pkh = value(chain.pkh_primitive(1, [ADDRESS]));
  assert.deepEqual(JSON.parse(pkh), { pkh: { m: 1, h: [ADDRESS] } });
  const condition = value(chain.spend_condition(`[${pkh}]`));
  const root = value(chain.lock_root(condition));
  const first = value(chain.first_name(condition));
  assert.notEqual(root, first);
  assert.deepEqual(value(chain.hash_b58_to_limbs(first)).length, 5);
  fails(chain.pkh_primitive(2, [ADDRESS]), "invalid PKH threshold");
  fails(chain.lock_root("[]"), /./);
});

test("a raw transaction's outputs: one note per lock root, named, with its note data", () => {
  const fixture = (file) =>
    new Uint8Array(
      fs.readFileSync(path.join(root, "tests", "fixtures", "chain", file)),
    );
  const outputs = JSON.parse(value(chain.tx_outputs(fixture("v1/raw-tx.jam"))));
  assert.equal(outputs.length, 1);
  const [out] = outputs;
  assert.equal(out.assets, "498976");
  assert.deepEqual(out.note_data, [
    ["chan", "0x0"],
    ["recp", "0xb"],
  ]);
  assert.equal(value(chain.hash_b58_to_limbs(out.name.first)).length, 5);
  assert.equal(value(chain.hash_b58_to_limbs(out.name.last)).length, 5);
  assert.equal(chain.tx_outputs(fixture("v0/raw-tx.jam")).ok, false);
  assert.equal(chain.tx_outputs(new Uint8Array([1])).ok, false);
});

test("arguments of the wrong kind are failures, not throws", () => {
  for (const call of [
    () => chain.hash_b58_to_limbs(7),
    () => chain.tip5_limbs_b58("12345"),
    () => chain.jam_byte_atom("bytes"),
    () => chain.cue_byte_atom(null),
    () => chain.inspect_noun({}),
    () => chain.jam_nested(7),
    () => chain.cue_nested("x"),
    () => chain.pkh_primitive("1", [ADDRESS]),
    () => chain.spend_condition(null),
    () => chain.lock_root({}),
    () => chain.first_name(5),
    () => chain.tx_outputs("raw"),
  ]) {
    assert.equal(call().ok, false);
  }
  for (const old of ["tip5LimbsB58", "hashB58ToLimbs", "jamByteAtom"]) {
    assert.equal(chain[old], undefined);
  }
});
