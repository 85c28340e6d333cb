// Transaction files in the secret core: the two forms convert into each other without loss,
// inspection names the same id for both, and the send request carries every spend with the
// facts the interface needs to finish it (name limbs and proof form).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fails, value } = require("../common/envelope.cjs");
const keys = require("../common/keys.cjs");

const root = path.join(__dirname, "..", "..", "..");
const dist = path.join(root, "build", "wasm-dist");
const fixture = (name) =>
  fs
    .readFileSync(path.join(root, "tests", "fixtures", "chain", name))
    .toString("base64");

let core;
test.before(async () => {
  const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
  core = await factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
});

test("raw → wallet → raw keeps the transaction and its id", () => {
  const raw = fixture("v1/raw-tx.jam");
  const wallet = value(core.toWalletTxJam(raw));
  assert.notEqual(wallet, raw);
  // The core's own encoding of the same noun (the fixture's jam chose other back-references).
  assert.equal(value(core.toRawTxJam(wallet)), value(core.toRawTxJam(raw)));
  const rawView = JSON.parse(value(core.inspectTxJam(raw)));
  const walletView = JSON.parse(value(core.inspectTxJam(wallet)));
  assert.equal(rawView.format, "rawTransactionV1");
  assert.equal(walletView.format, "walletTransaction");
  assert.equal(walletView.txId, rawView.txId);
});

test("inspection reduces each lock to its key-hash threshold", () => {
  const view = JSON.parse(value(core.inspectTxJam(fixture("v1/raw-tx.jam"))));
  const [spend] = view.spends;
  assert.equal(spend.lock.pkh.m, 2);
  assert.equal(spend.lock.pkh.pubkeyHashes.length, 2);
  assert.deepEqual(Object.keys(spend.lock), ["pkh"]);
  assert.equal(spend.isFullySigned, true);
  assert.equal(spend.signedBy.length, 2);
  // The output's note data carries no lock: nothing is shown for it.
  assert.equal("lock" in view.outputs[0], false);
  assert.equal(view.feePaid, 1024);
});

test("the send request names every spend and its proof form, and no proof version", () => {
  const raw = fixture("v1/raw-tx.jam");
  const view = JSON.parse(value(core.inspectTxJam(raw)));
  const answer = JSON.parse(value(core.rawTxSendRequest(raw)));
  assert.equal(answer.txId, view.txId);
  const spends = answer.request.rawTx.spends;
  assert.equal(spends.length, view.spends.length);
  assert.equal(answer.spends.length, spends.length);
  for (const [i, spend] of spends.entries()) {
    const facts = answer.spends[i];
    assert.deepEqual(
      [1, 2, 3, 4, 5].map((b) => spend.name.first[`belt${b}`].value),
      facts.first,
    );
    assert.equal(facts.version, 1);
    assert.equal(typeof facts.fullProof, "boolean");
    const proof = spend.spend.witness.witness.lockMerkleProof;
    assert.ok(proof.spendCondition.primitives.length > 0);
    assert.equal(proof.lmpVersion, undefined);
  }
  assert.deepEqual(answer.request.txId, answer.request.rawTx.id);
});

test("refusals carry the core's reason", () => {
  fails(
    core.rawTxSendRequest(fixture("v0/raw-tx.jam")),
    "version-0 transactions cannot be submitted",
  );
  fails(core.toRawTxJam("@@@"), /^failed to decode base64 jam: /);
  fails(core.inspectTxJam(12), "expected a base64 transaction text");
});

test("the keyless operations: fee constants, draft checks and merging", () => {
  assert.equal(value(core.getMinNetworkFee()), "256");
  assert.equal(value(core.getBaseFeePerWord()), "16384");
  const wallet = value(core.toWalletTxJam(fixture("v1/raw-tx.jam")));
  assert.equal(value(core.verifySignedDraft(wallet, wallet)), undefined);
  assert.equal(value(core.verifyPartialSignedDraft(wallet, wallet)), undefined);
  const bytes = Buffer.from(wallet, "base64");
  const merged = value(core.merge_signed_tx(bytes, bytes));
  assert.ok(merged instanceof Uint8Array && merged.length > 0);
  fails(core.composeUnsignedTx("not-an-address", "[]", "[]", null), /./);
  fails(
    core.maxSendAmount("not-an-address", "[]", keys.addressB, false, null),
    /^invalid wallet address: /,
  );
  fails(core.maxSendAmount(keys.addressA, "[]", keys.addressB, false, 12), /./);
});

test("signing needs an unlocked vault's wallet: a bad record is refused before any key is read", () => {
  fails(
    core.createAndSignTxWithOptions("{}", 1, "main", "[]", "[]", false, null),
    /./,
  );
  fails(core.signTxJam("not json", 1, "main", "AA=="), /./);
});
