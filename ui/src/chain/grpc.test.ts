import { Code, ConnectError } from "@connectrpc/connect";
import { expect, test } from "vitest";
import {
  createNockchainClient,
  routedGrpcFetch,
  serviceUnavailable,
} from "./grpc";
import type { AuthenticatedFetch } from "./transport";
import { NETWORK } from "./testing/scriptedProvider";

interface Sent {
  url: string;
  body: unknown;
  headers: Record<string, string> | undefined;
}

function relay(answer: () => Response) {
  const sent: Sent[] = [];
  const fetchAuthenticatedRpc: AuthenticatedFetch = async (
    url,
    body,
    _signal,
    headers,
  ) => {
    sent.push({ url, body, headers });
    return answer();
  };
  return { sent, fetchAuthenticatedRpc };
}

const ACCEPTED =
  NETWORK.GRPC_URL + NETWORK.GRPC_SERVICE + "TransactionAccepted";

test.each([
  [502, "<html>Bad gateway</html>", "text/html"],
  [500, "", "text/plain"],
  [200, "{}", "application/json"],
])(
  "an answer %i of type %s becomes status 14 with the unavailable text",
  async (status, body, type) => {
    const { sent, fetchAuthenticatedRpc } = relay(
      () => new Response(body, { status, headers: { "Content-Type": type } }),
    );
    const client = createNockchainClient(NETWORK, fetchAuthenticatedRpc);
    const failure = await client
      .transactionAccepted({ txId: { hash: "abc" } })
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ConnectError);
    expect((failure as ConnectError).code).toBe(Code.Unavailable);
    expect((failure as ConnectError).rawMessage).toBe(
      serviceUnavailable(status),
    );
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe(ACCEPTED);
    expect(sent[0]!.headers).toEqual({
      "Content-Type": "application/grpc-web+proto",
      "X-Grpc-Web": "1",
    });
    expect(sent[0]!.body).toBeInstanceOf(Uint8Array);
  },
);

test.each([
  [ACCEPTED, "GET", "Invalid wallet gRPC method"],
  [
    NETWORK.GRPC_URL + NETWORK.GRPC_SERVICE + "Other",
    "POST",
    "Untrusted RPC endpoint",
  ],
  [NETWORK.RPC_URL, "POST", "Untrusted RPC endpoint"],
])("%s by %s is refused before anything is sent", async (url, method, text) => {
  const { sent, fetchAuthenticatedRpc } = relay(() => new Response(""));
  const routed = routedGrpcFetch(NETWORK, fetchAuthenticatedRpc);
  await expect(routed(url, { method })).rejects.toThrow(text);
  expect(sent).toHaveLength(0);
});

test("a trailers-only answer carries its status in the headers", async () => {
  const { fetchAuthenticatedRpc } = relay(
    () =>
      new Response(null, {
        status: 200,
        headers: {
          "Content-Type": "application/grpc-web+proto",
          "grpc-status": "5",
          "grpc-message": "not%20found",
        },
      }),
  );
  const client = createNockchainClient(NETWORK, fetchAuthenticatedRpc);
  const failure = await client
    .transactionAccepted({ txId: { hash: "abc" } })
    .catch((e: unknown) => e);
  expect((failure as ConnectError).code).toBe(Code.NotFound);
  expect((failure as ConnectError).rawMessage).toBe("not found");
});
