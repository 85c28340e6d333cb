// The client kit's reading of a raw transaction, served by the core: the send request in
// protobuf's JSON form and the facts of each spend. The answer's shape is checked here, so a
// malformed answer is one clear failure rather than a broken request.
import { andThen, err, ok, type Result } from "../core/result";
import type { TxFilesModule } from "../wasm/txFiles";
import type { RawSendRequest } from "./submission";

export const INVALID_SEND_REQUEST =
  "Invalid rawTxSendRequest response from WASM";

const isLimbs = (v: unknown) =>
  Array.isArray(v) && v.length === 5 && v.every((l) => typeof l === "string");

function isSendRequest(v: unknown): v is RawSendRequest {
  const a = v as Partial<RawSendRequest> | null;
  return (
    typeof a?.txId === "string" &&
    typeof a.request === "object" &&
    a.request !== null &&
    Array.isArray(a.spends) &&
    a.spends.every(
      (s) =>
        isLimbs(s.first) &&
        isLimbs(s.last) &&
        typeof s.version === "number" &&
        typeof s.fullProof === "boolean",
    )
  );
}

export function parseSendRequest(
  core: Pick<TxFilesModule, "rawTxSendRequest">,
  base64RawJam: string,
): Result<RawSendRequest> {
  return andThen(core.rawTxSendRequest(base64RawJam), (text) => {
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      return err(INVALID_SEND_REQUEST);
    }
    return isSendRequest(parsed) ? ok(parsed) : err(INVALID_SEND_REQUEST);
  });
}
