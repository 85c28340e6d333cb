// Submitting a signed payment: the wallet form becomes the raw form, the raw form becomes the
// public API's send request, and the relay's answer decides success. A send succeeds only when
// the node acknowledged it: the node answers its own refusals with gRPC status OK and an error
// in the body, so an OK status alone proves nothing.
import { ConnectError } from "@connectrpc/connect";
import { fromJson, type JsonValue } from "@bufbuild/protobuf";
import { err, messageOf, ok, type Result } from "../core/result";
import type { Hash } from "./generated/nockchain/common/v1/primitives_pb";
import {
  WalletSendTransactionRequestSchema,
  type WalletSendTransactionRequest,
  type WalletSendTransactionResponse,
} from "./generated/nockchain/public/v2/nockchain_pb";

/** The atom of the text "full": the proof version of a full lock Merkle proof. */
export const FULL_PROOF_VERSION = 1819047270n;

/** One spend of the signed noun, as the fix-up needs it: its name and its proof form. */
export interface NounSpend {
  /** The five limbs of the first and of the last name, as decimal texts. */
  first: string[];
  last: string[];
  version: number;
  fullProof: boolean;
}

/** The raw transaction read by the client kit: the request it builds and the noun's spends. */
export interface RawSendRequest {
  txId: string;
  request: JsonValue;
  spends: NounSpend[];
}

export const INPUT_MISSING =
  "Transaction input is missing from the signed noun";
export const WITNESS_MISSING = "Transaction witness is missing";
export const NO_SEND_RESULT = "Transaction service returned no result";

function limbsOf(hash: Hash | undefined): string {
  const belts = [
    hash?.belt1,
    hash?.belt2,
    hash?.belt3,
    hash?.belt4,
    hash?.belt5,
  ];
  return belts.map((b) => (b ? b.value.toString() : "?")).join(".");
}

const nameKey = (first: string[], last: string[]) =>
  `${first.join(".")}/${last.join(".")}`;

/**
 * Builds the send request and marks every full lock proof with its version, which the kit's
 * conversion leaves unset: a node that reads the proof as a stub would compute another id.
 */
export function sendRequest(
  raw: RawSendRequest,
): Result<WalletSendTransactionRequest> {
  let request: WalletSendTransactionRequest;
  try {
    request = fromJson(WalletSendTransactionRequestSchema, raw.request);
  } catch (reason) {
    return err(`Invalid transaction request: ${messageOf(reason)}`);
  }
  const spends = new Map(
    raw.spends.map((s) => [nameKey(s.first, s.last), s] as const),
  );
  for (const entry of request.rawTx?.spends ?? []) {
    const name = `${limbsOf(entry.name?.first)}/${limbsOf(entry.name?.last)}`;
    const spend = spends.get(name);
    if (!spend) return err(INPUT_MISSING);
    if (spend.version !== 1) continue;
    const kind = entry.spend?.spendKind;
    const proof =
      kind?.case === "witness"
        ? kind.value.witness?.lockMerkleProof
        : undefined;
    if (!proof) return err(WITNESS_MISSING);
    proof.lmpVersion = spend.fullProof ? FULL_PROOF_VERSION : undefined;
  }
  return ok(request);
}

/** Success is an acknowledgement; an error in the body or no result at all is a failure. */
export function sendOutcome(
  answer: WalletSendTransactionResponse,
): Result<void> {
  const { result } = answer;
  if (result.case === "ack") return ok(undefined);
  if (result.case === "error") {
    const { code, message } = result.value;
    const text = message || "Transaction refused";
    return err(code ? `${text} (code ${code})` : text);
  }
  return err(NO_SEND_RESULT);
}

/** The text of a failed send: a gRPC failure's own message, without the status prefix. */
export function sendFailureText(reason: unknown): string {
  if (reason instanceof ConnectError) return reason.rawMessage;
  return messageOf(reason);
}
