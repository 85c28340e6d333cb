// The JSON-RPC client over a transport that answers from a script: the envelope, the retry
// schedule, the one method never repeated, and the message a caller finally sees.
import { describe, expect, test } from "vitest";
import { NockchainRPC, rpcEnvelope } from "./rpc";
import { NETWORK, jsonResponse } from "./testing/scriptedProvider";
import type { AuthenticatedFetch } from "./transport";

function client(
  answers: (() => Response | Promise<Response>)[],
  network = NETWORK,
) {
  const sent: { url: string; body: Record<string, unknown> }[] = [];
  const pauses: number[] = [];
  const fetchAuthenticatedRpc: AuthenticatedFetch = async (url, body) => {
    sent.push({ url, body: JSON.parse(body as string) });
    const next = answers[Math.min(sent.length, answers.length) - 1]!;
    return next();
  };
  const rpc = (version: "v0" | "v1") =>
    new NockchainRPC(version, {
      network,
      fetchAuthenticatedRpc,
      pause: async (ms) => {
        pauses.push(ms);
      },
    });
  return { rpc, sent, pauses };
}

test("the envelope wraps one object parameter and keeps a list as given", () => {
  const one = rpcEnvelope("getNotes", { address: "a" });
  expect(one).toMatchObject({
    jsonrpc: "2.0",
    method: "getNotes",
    params: [{ address: "a" }],
  });
  expect(one.id).toMatch(/^[0-9a-z]{9}$/);
  expect(rpcEnvelope("getBlockByHeight", [5, 6]).params).toEqual([5, 6]);
  expect(rpcEnvelope("getBlockchainMetrics").params).toEqual([]);
});

test("each version sends to its own address and returns the result", async () => {
  const { rpc, sent } = client([() => jsonResponse({ result: { height: 4 } })]);
  expect(await rpc("v0").request("getTip")).toEqual({ height: 4 });
  expect(await rpc("v1").request("getTip")).toEqual({ height: 4 });
  expect(sent.map((s) => s.url)).toEqual([NETWORK.RPC_URL, NETWORK.RPC_V1_URL]);
});

describe("failures", () => {
  test("a call is tried three times, 1 s and then 2 s apart", async () => {
    const { rpc, sent, pauses } = client([
      () => new Response("down", { status: 502 }),
      () => jsonResponse({ error: { message: "busy" } }),
      () => jsonResponse({ result: 9 }),
    ]);
    expect(await rpc("v0").request("getNotes", { address: "a" })).toBe(9);
    expect(sent).toHaveLength(3);
    expect(pauses).toEqual([1000, 2000]);
  });

  test("a submission is sent once", async () => {
    const { rpc, sent, pauses } = client([
      () => new Response("down", { status: 503 }),
    ]);
    await expect(rpc("v1").request("submitTransaction", ["x"])).rejects.toThrow(
      "HTTP 503: down",
    );
    expect(sent).toHaveLength(1);
    expect(pauses).toEqual([]);
  });

  test.each([
    [
      "an HTTP status",
      () => new Response("<html>", { status: 500 }),
      "HTTP 500: <html>",
    ],
    [
      "an error with a message",
      () => jsonResponse({ error: { message: "Bad params" } }),
      "Bad params",
    ],
    [
      "an error without a message",
      () => jsonResponse({ error: { code: 1 } }),
      "An unexpected error occurred",
    ],
    [
      "a failure that is no error object",
      () => Promise.reject("offline"),
      "Network connection failed. Please try again.",
    ],
    [
      "a failure with a message",
      () => Promise.reject(new TypeError("fetch failed")),
      "fetch failed",
    ],
    [
      "a cancelled request",
      () => Promise.reject(new DOMException("x", "AbortError")),
      "Network request timed out. Please try again.",
    ],
  ])("after three attempts, %s is reported", async (_n, answer, message) => {
    const { rpc, sent } = client([answer]);
    await expect(rpc("v0").request("getTip")).rejects.toThrow(message);
    expect(sent).toHaveLength(3);
  });

  test("a provider silent past the time-out is reported as timed out", async () => {
    const network = { ...NETWORK, DEFAULT_TIMEOUT: 20, RETRY_ATTEMPTS: 2 };
    const pending: AuthenticatedFetch = (_url, _body, signal) =>
      new Promise((_resolve, reject) =>
        signal?.addEventListener("abort", () => reject(signal.reason)),
      );
    const rpc = new NockchainRPC("v0", {
      network,
      fetchAuthenticatedRpc: pending,
      pause: async () => {},
    });
    await expect(rpc.request("getTip")).rejects.toThrow(
      "Network request timed out. Please try again.",
    );
  });
});
