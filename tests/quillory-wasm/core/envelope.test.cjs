// The secret core's boundary contract: every export answers {ok, value} or {ok: false, error},
// a wrong argument included, and the module keeps working after such a refusal.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const keys = require("../common/keys.cjs");
const { fails, value } = require("../common/envelope.cjs");

const dist = path.join(__dirname, "..", "..", "..", "build", "wasm-dist");

// The module's whole face: its vault operations and its key helpers.
const EXPORTS = [
  "buildVault",
  "unlockVault",
  "checkPassword",
  "changePassword",
  "lockVault",
  "getWallets",
  "getPubkey",
  "exportWallet",
  "importWallet",
  "renameWallet",
  "deleteWallet",
  "freeVaultKey",
  "sealSecret",
  "openSecret",
  "signKeyproofV1",
  "generateKey",
  "validateWalletKey",
  "walletFromKey",
  "extended_key_info",
  "zprv_to_coil",
  "parse_wallet_keyfile",
  "shamir_split_coil",
  "shamir_combine_shares",
  "cheetah_pkh_b58",
  "cheetah_point_b58",
  "master_pubkey_to_zpub",
  "build_master_pubkey_export",
  "is_valid_pkh",
  "sig_file_to_hex",
  "verify_message",
  "verify_hash",
  "coreVersion",
  "toRawTxJam",
  "toWalletTxJam",
  "inspectTxJam",
  "rawTxSendRequest",
  "compose_tx_v1_min_inputs",
  "compose_tx_v1_unsigned",
  "compose_tx_v1_recipient_address",
  "review_draft",
  "inspect_tx",
  "parsedTxInfo",
  "parsedTxSigningInputs",
  "parsedTxApplySignatures",
  "maxSendAmount",
];

let core;
test.before(async () => {
  const factory = require(path.join(dist, "quillory_core_wasm.node.cjs"));
  core = await factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
});

test("each export has one name, and no alias sits beside it", () => {
  for (const name of EXPORTS) assert.equal(typeof core[name], "function", name);
  assert.equal(core.cheetahPkhB58, undefined);
});

test("every export answers an envelope, even to arguments of the wrong kind", () => {
  for (const name of EXPORTS) {
    const answer = core[name](7, 7, 7, 7, 7);
    assert.equal(typeof answer, "object", name);
    assert.equal(typeof answer.ok, "boolean", name);
    if (!answer.ok) assert.equal(typeof answer.error, "string", name);
  }
});

test("a refused secret argument is a failure, and the module keeps working after many", () => {
  for (let i = 0; i < 2000; i++) {
    fails(
      core.validateWalletKey(42),
      "the key text must be a string or a Uint8Array",
    );
  }
  assert.equal(value(core.validateWalletKey(keys.phraseA)), keys.addressA);
  assert.match(value(core.coreVersion()), /^\d+\.\d+\.\d+/);
});
