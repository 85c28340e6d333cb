// The chain model's WebAssembly module under Node: its exports answer the boundary's one
// envelope and never throw. Run: node --test tests/chain-wasm/ (after the wasm build).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fails, value } = require("../wasm-common/envelope.cjs");

const root = path.join(__dirname, "..", "..");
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

test("arguments of the wrong kind are failures, not throws", () => {
  for (const call of [
    () => chain.hash_b58_to_limbs(7),
    () => chain.tip5_limbs_b58("12345"),
    () => chain.jam_byte_atom("bytes"),
    () => chain.cue_byte_atom(null),
    () => chain.inspect_noun({}),
  ]) {
    assert.equal(call().ok, false);
  }
  for (const old of ["tip5LimbsB58", "hashB58ToLimbs", "jamByteAtom"]) {
    assert.equal(chain[old], undefined);
  }
});
