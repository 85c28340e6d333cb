// A gRPC-web relay for the submission tests: answers each send with the next scripted answer
// (an acknowledgement, a refusal in an OK body, or any HTTP response) and keeps what it was sent.
import { create, toBinary } from "@bufbuild/protobuf";
import { AcknowledgedSchema } from "../generated/nockchain/common/v1/primitives_pb";
import {
  WalletSendTransactionResponseSchema,
  type WalletSendTransactionResponse,
} from "../generated/nockchain/public/v2/nockchain_pb";
import type { AuthenticatedFetch } from "../transport";

function frame(flag: number, payload: Uint8Array): Uint8Array {
  const out = new Uint8Array(5 + payload.length);
  out[0] = flag;
  new DataView(out.buffer).setUint32(1, payload.length);
  out.set(payload, 5);
  return out;
}

/** An OK gRPC-web answer carrying one send response. */
export function sendAnswer(
  result: WalletSendTransactionResponse["result"],
): Response {
  const message = toBinary(
    WalletSendTransactionResponseSchema,
    create(WalletSendTransactionResponseSchema, { result }),
  );
  const trailer = new TextEncoder().encode("grpc-status: 0\r\n");
  const data = frame(0, message);
  const tail = frame(0x80, trailer);
  const body = new Uint8Array(data.length + tail.length);
  body.set(data);
  body.set(tail, data.length);
  return new Response(body, {
    status: 200,
    headers: { "Content-Type": "application/grpc-web+proto" },
  });
}

export const ACK = () =>
  sendAnswer({ case: "ack", value: create(AcknowledgedSchema) });

export const htmlPage = (status: number) => () =>
  new Response("<html><body>Bad gateway</body></html>", {
    status,
    headers: { "Content-Type": "text/html" },
  });

export class Relay {
  sent: Uint8Array[] = [];
  constructor(public answers: (() => Response)[] = []) {}

  readonly fetch: AuthenticatedFetch = async (_url, body) => {
    this.sent.push(body as Uint8Array);
    const next = this.answers.shift();
    if (!next) throw new Error("unscripted send");
    return next();
  };
}
