// The composer in the secret core: drafts from notes named by the chain module (a second,
// independent computation of lock roots and first names), their review, inspection and outside
// signing, every answer in the one envelope.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { fails, value } = require("../common/envelope.cjs");

const dist = path.join(__dirname, "..", "..", "..", "build", "wasm-dist");
const OWNER = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const NOCK = 65536;

function load(name) {
  const factory = require(path.join(dist, `${name}.node.cjs`));
  return factory({
    wasmBinary: fs.readFileSync(path.join(dist, `${name}.node.wasm`)),
  });
}

let core;
let chain;
test.before(async () => {
  [core, chain] = await Promise.all([
    load("quillory_core_wasm"),
    load("quillory_chain_wasm"),
  ]);
});

// The single-key condition of an address, as the chain module writes it.
const ownCondition = (address) =>
  value(chain.spend_condition(`[${value(chain.pkh_primitive(1, [address]))}]`));

// Notes of the owner's single-key lock; the last names only need to differ.
function notes(sizes) {
  const first = value(chain.first_name(ownCondition(OWNER)));
  const lasts = [OWNER, first, value(chain.lock_root(ownCondition(OWNER)))];
  return sizes.map((assets, i) => ({
    name_first: first,
    name_last: lasts[i],
    origin_page: 0,
    assets,
    version: 1,
    note_data: {},
  }));
}

const input = (sizes, amount) => ({
  source_pkh: OWNER,
  notes: notes(sizes),
  outputs: [{ recipient: { m: 1, pkhs: [OWNER] }, amount }],
  current_height: 60000,
});

test("a draft spends the fewest notes and reads back in review, inspection and for signers", () => {
  const composed = value(
    core.compose_tx_v1_min_inputs(
      JSON.stringify(input([30 * NOCK, 900 * NOCK], NOCK)),
    ),
  );
  assert.ok(composed.wallet_jam instanceof Uint8Array);
  assert.ok(composed.raw_jam instanceof Uint8Array);
  const summary = JSON.parse(composed.summary_json);
  assert.equal(summary.inputs_used.length, 1);
  assert.equal(summary.tx_id, composed.tx_id);
  // The raw form inspects to the same id as the wallet form.
  const base64 = Buffer.from(composed.raw_jam).toString("base64");
  assert.equal(
    JSON.parse(value(core.inspectTxJam(base64))).txId,
    composed.tx_id,
  );

  const review = JSON.parse(
    value(core.review_draft(composed.wallet_jam, OWNER)),
  );
  assert.equal(review.input_count, 1);
  assert.equal(review.fee_total, summary.total_fees);
  // Paying oneself: both the payment and the change are the viewer's own lock.
  assert.equal(review.external_total, 0);
  assert.equal(review.refund_total, 900 * NOCK - summary.total_fees);
  assert.deepEqual(
    review.outputs.map((o) => [o.recipient_b58, o.is_refund, o.lock_verified]),
    [[OWNER, true, true]],
  );
  assert.equal(
    JSON.parse(value(core.inspect_tx(composed.wallet_jam))).label,
    "Transaction",
  );

  const info = JSON.parse(value(core.parsedTxInfo(composed.wallet_jam)));
  assert.deepEqual(info, {
    input_count: 1,
    shape: "walletTransaction",
    tx_id: composed.tx_id,
    version: 1,
  });
  const [signing] = JSON.parse(
    value(core.parsedTxSigningInputs(composed.wallet_jam)),
  );
  assert.deepEqual(
    [signing.threshold, signing.pkhs, signing.signed_by],
    [1, [OWNER], []],
  );
  fails(
    core.parsedTxApplySignatures(
      composed.wallet_jam,
      JSON.stringify([{ name: signing.name, pubkey: "x", chal: [], sig: [] }]),
    ),
    /./,
  );
});

test("the lock root an output pays is the chain module's root of the same lock", () => {
  assert.equal(
    value(core.compose_tx_v1_recipient_address(JSON.stringify(OWNER))),
    value(chain.lock_root(ownCondition(OWNER))),
  );
  fails(
    core.compose_tx_v1_recipient_address(
      JSON.stringify({ m: 2, pkhs: [OWNER] }),
    ),
    "multisig threshold must be between 1 and the number of signers",
  );
});

test("refusals are envelopes with the planner's texts", () => {
  const cases = [
    [
      core.compose_tx_v1_min_inputs("not json"),
      "invalid composition input: expected a JSON object",
    ],
    [
      core.compose_tx_v1_min_inputs(JSON.stringify(input([300], NOCK))),
      "insufficient funds",
    ],
    [
      core.compose_tx_v1_unsigned(
        JSON.stringify({
          ...input([900 * NOCK], NOCK),
          manual_inputs: ["1/1"],
        }),
      ),
      "manual input is missing from snapshot",
    ],
    [core.review_draft(new Uint8Array([1, 2, 3]), OWNER), /./],
  ];
  for (const [answer, message] of cases) fails(answer, message);
});
