// Nockchain's public API over gRPC-web, carried by the authenticated transport: the two wallet
// methods only, always POST, and any answer that is not gRPC-web turned into a gRPC
// "unavailable" status so the caller sees one clear message instead of an unparsable body.
import { createClient, type Client } from "@connectrpc/connect";
import { createGrpcWebTransport } from "@connectrpc/connect-web";
import { NockchainService } from "./generated/nockchain/public/v2/nockchain_pb";
import type { NetworkConfig } from "./network";
import type { AuthenticatedFetch, RequestBody } from "./transport";

export const INVALID_GRPC_METHOD = "Invalid wallet gRPC method";
const GRPC_WEB = "application/grpc-web+proto";
const STATUS_UNAVAILABLE = 14;

export const serviceUnavailable = (status: number) =>
  `Transaction service unavailable (HTTP ${status}). Check Activity before retrying.`;

/** A gRPC-web body holding only trailers: status 14 and the message. */
export function unavailableAnswer(status: number): Response {
  const message = serviceUnavailable(status);
  const trailer = new TextEncoder().encode(
    `grpc-status: ${STATUS_UNAVAILABLE}\r\ngrpc-message: ${encodeURIComponent(message)}\r\n`,
  );
  const body = new Uint8Array(5 + trailer.length);
  body[0] = 0x80;
  new DataView(body.buffer).setUint32(1, trailer.length);
  body.set(trailer, 5);
  return new Response(body, {
    status: 200,
    headers: { "Content-Type": GRPC_WEB },
  });
}

export async function grpcResponse(response: Response): Promise<Response> {
  const type = response.headers.get("Content-Type") ?? "";
  if (response.ok && type.startsWith("application/grpc-web")) return response;
  await response.body?.cancel().catch(() => undefined);
  return unavailableAnswer(response.status);
}

export function grpcMethodUrls(network: NetworkConfig): Set<string> {
  const base = network.GRPC_URL + network.GRPC_SERVICE;
  return new Set([
    base + "WalletSendTransaction",
    base + "TransactionAccepted",
  ]);
}

function urlOf(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  return input instanceof URL ? input.href : input.url;
}

async function bodyBytes(
  body: BodyInit | null | undefined,
): Promise<RequestBody> {
  if (body instanceof Uint8Array) return new Uint8Array(body);
  return new Uint8Array(await new Response(body).arrayBuffer());
}

/**
 * The fetch given to the gRPC-web transport: the wallet's two methods go through the
 * authenticated transport (which adds the API key); nothing else may be reached from here.
 */
export function routedGrpcFetch(
  network: NetworkConfig,
  fetchAuthenticatedRpc: AuthenticatedFetch,
): typeof fetch {
  const methods = grpcMethodUrls(network);
  return async (input, init) => {
    const url = urlOf(input);
    if (!methods.has(url)) throw new Error(`Untrusted RPC endpoint`);
    if ((init?.method ?? "GET").toUpperCase() !== "POST")
      throw new Error(INVALID_GRPC_METHOD);
    const answer = await fetchAuthenticatedRpc(
      url,
      await bodyBytes(init?.body),
      init?.signal ?? undefined,
      { "Content-Type": GRPC_WEB, "X-Grpc-Web": "1" },
    );
    return grpcResponse(answer);
  };
}

export type NockchainClient = Client<typeof NockchainService>;

export function createNockchainClient(
  network: NetworkConfig,
  fetchAuthenticatedRpc: AuthenticatedFetch,
): NockchainClient {
  const transport = createGrpcWebTransport({
    baseUrl: network.GRPC_URL,
    fetch: routedGrpcFetch(network, fetchAuthenticatedRpc),
  });
  return createClient(NockchainService, transport);
}
