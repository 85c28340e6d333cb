// The shape checks the engine applies to the core's results, including those of the transaction
// operations, with one near-miss per rule.
import { expect, test } from "vitest";
import {
  isFullWallet,
  isInspection,
  isJamText,
  isKeyproofAnswer,
  isSignedTx,
  isSigningResult,
  isSummaryPayload,
  isVaultRecord,
  isWalletSummary,
} from "./shapes";

const record = {
  kdf: { kdfType: "Argon2id", salt: "s", m: 8, t: 1, p: 1 },
  wrappedVmk: { nonce: "n", ct: "c", tag: "t" },
  log: [{ timestamp: 1, operation: "BUILD_VAULT" }],
  data: "d",
};
const wallet = {
  publicKey: "p",
  privateKey: "k",
  chainCode: Array(32).fill(255),
  parentFingerprint: new Uint8Array(4),
  seedphrase: Array(24).fill("w"),
};
const lock = { pkh: { m: 1, pubkeyHashes: ["h"] } };
const inspection = {
  format: "rawTransactionV1",
  txId: "id",
  outputs: [{ lockRoot: "r", gift: 5, lock }],
  spends: [{ name: "n", signedBy: [], isFullySigned: false, lock: null }],
};

test.each([
  [
    "record",
    isVaultRecord,
    record,
    { ...record, kdf: { ...record.kdf, p: Infinity } },
  ],
  ["record log", isVaultRecord, record, { ...record, log: [{ timestamp: 1 }] }],
  [
    "summary",
    isWalletSummary,
    { nickname: "a", publicKey: "p", extendedPublicKey: null },
    { nickname: "a", publicKey: "p", extendedPublicKey: 1 },
  ],
  ["wallet", isFullWallet, wallet, { ...wallet, chainCode: Array(31).fill(0) }],
  [
    "wallet byte",
    isFullWallet,
    wallet,
    { ...wallet, parentFingerprint: [0, 0, 0, 256] },
  ],
  [
    "wallet words",
    isFullWallet,
    wallet,
    { ...wallet, seedphrase: Array(12).fill("w") },
  ],
  [
    "signed tx",
    isSignedTx,
    { base64Tx: "b", feePaid: 1, txId: "i" },
    { base64Tx: "b", feePaid: 1, txId: "i", inputNotes: [1] },
  ],
  [
    "signing result",
    isSigningResult,
    { format: "walletTransaction", txId: "i", base64Tx: "b", spendsSigned: 0 },
    { format: "wallet", txId: "i", base64Tx: "b", spendsSigned: 0 },
  ],
  [
    "inspection",
    isInspection,
    inspection,
    { ...inspection, outputs: [{ lockRoot: "", gift: 5 }] },
  ],
  [
    "inspection lock",
    isInspection,
    inspection,
    {
      ...inspection,
      outputs: [{ lockRoot: "r", gift: 5, lock: { pkh: { m: 1 } } }],
    },
  ],
  [
    "login signature",
    isKeyproofAnswer,
    { signature: { chal: "c", sig: "s" }, public_key: "p" },
    { signature: { chal: "c" }, public_key: "p" },
  ],
  [
    "signed tx notes",
    isSignedTx,
    { base64Tx: "b", feePaid: 1, txId: "i", inputNotes: ["a/b"] },
    { base64Tx: "b", feePaid: 1, txId: "i", inputNotes: null },
  ],
  [
    "summary payload",
    isSummaryPayload,
    { vault: record, vaultKey: 1, wallet: { nickname: "a", publicKey: "p" } },
    { vault: record, wallet: { nickname: "a", publicKey: "p" } },
  ],
  ["jam text", isJamText, "AAEC", "  \n"],
])(
  "%s: accepts the good shape and refuses the near miss",
  (_name, check, good, bad) => {
    expect(check(good)).toBe(true);
    expect(check(bad)).toBe(false);
  },
);
