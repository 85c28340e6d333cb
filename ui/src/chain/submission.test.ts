import { create, type JsonValue } from "@bufbuild/protobuf";
import { Code, ConnectError } from "@connectrpc/connect";
import { expect, test } from "vitest";
import { WalletSendTransactionResponseSchema } from "./generated/nockchain/public/v2/nockchain_pb";
import {
  FULL_PROOF_VERSION,
  INPUT_MISSING,
  NO_SEND_RESULT,
  sendFailureText,
  sendOutcome,
  sendRequest,
  WITNESS_MISSING,
  type NounSpend,
} from "./submission";

const hash = (n: number): JsonValue =>
  Object.fromEntries(
    [1, 2, 3, 4, 5].map((i) => [`belt${i}`, { value: String(n * 10 + i) }]),
  );
const limbs = (n: number) => [1, 2, 3, 4, 5].map((i) => String(n * 10 + i));

const witnessSpend = (first: number, withProof = true): JsonValue => ({
  name: { first: hash(first), last: hash(first + 1) },
  spend: {
    witness: {
      witness: withProof
        ? { lockMerkleProof: { axis: "1", proof: { root: hash(9) } } }
        : {},
      fee: { value: "300" },
    },
  },
});

const requestOf = (...spends: JsonValue[]): JsonValue => ({
  txId: hash(7),
  rawTx: { version: { value: 1 }, id: hash(7), spends },
});

const spend = (first: number, fullProof: boolean, version = 1): NounSpend => ({
  first: limbs(first),
  last: limbs(first + 1),
  version,
  fullProof,
});

test("a full proof is marked with its version and a stub is left unmarked", () => {
  const built = sendRequest({
    txId: "id",
    request: requestOf(witnessSpend(1), witnessSpend(3)),
    spends: [spend(3, false), spend(1, true)],
  });
  expect(built.ok).toBe(true);
  if (!built.ok) return;
  const versions = built.value.rawTx!.spends.map((e) =>
    e.spend?.spendKind.case === "witness"
      ? e.spend.spendKind.value.witness?.lockMerkleProof?.lmpVersion
      : "none",
  );
  expect(versions).toEqual([FULL_PROOF_VERSION, undefined]);
});

test.each([
  {
    name: "a request spend absent from the noun",
    spends: [spend(3, true)],
    request: requestOf(witnessSpend(1)),
    error: INPUT_MISSING,
  },
  {
    name: "same first name, other last name",
    spends: [{ ...spend(1, true), last: limbs(5) }],
    request: requestOf(witnessSpend(1)),
    error: INPUT_MISSING,
  },
  {
    name: "a version-1 spend without a lock proof",
    spends: [spend(1, true)],
    request: requestOf(witnessSpend(1, false)),
    error: WITNESS_MISSING,
  },
])("$name is refused", ({ spends, request, error }) => {
  expect(sendRequest({ txId: "id", request, spends })).toEqual({
    ok: false,
    error,
  });
});

test.each([
  [
    { case: "ack", value: {} },
    { ok: true, value: undefined },
  ],
  [
    { case: "error", value: { code: 1, message: "Invalid request: bad" } },
    { ok: false, error: "Invalid request: bad (code 1)" },
  ],
  [
    { case: "error", value: { code: 0, message: "refused" } },
    { ok: false, error: "refused" },
  ],
  [{ case: undefined }, { ok: false, error: NO_SEND_RESULT }],
] as const)("an OK answer with result %o is %o", (result, outcome) => {
  const answer = create(WalletSendTransactionResponseSchema, {
    result: result as never,
  });
  expect(sendOutcome(answer)).toEqual(outcome);
});

test("a gRPC failure reads as its own message", () => {
  expect(
    sendFailureText(new ConnectError("service down", Code.Unavailable)),
  ).toBe("service down");
  expect(sendFailureText(new Error("plain"))).toBe("plain");
});
