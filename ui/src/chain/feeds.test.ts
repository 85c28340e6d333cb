import { expect, test } from "vitest";
import { err, ok } from "../core/result";
import { createChainTip } from "./chainTip";
import { createConnectionMonitor } from "./connection";
import { createPriceFeed, readPrice } from "./price";

/** Timers the test fires by hand. */
function manualRepeat() {
  const running = new Map<number, () => void>();
  let next = 0;
  return {
    running,
    repeat: (_ms: number, run: () => void) => {
      const id = next++;
      running.set(id, run);
      return () => running.delete(id);
    },
    fire: () => [...running.values()].forEach((run) => run()),
  };
}

const flush = () => new Promise((done) => setTimeout(done, 0));

test("the tip polls while subscribed, shares a read, and a failed read shows null", async () => {
  const answers = [ok(5), err("Invalid chain tip"), ok(7)];
  let reads = 0;
  const timers = manualRepeat();
  const tip = createChainTip(async () => answers[reads++]!, timers.repeat);
  const seen: (number | null)[] = [];
  const off1 = tip.subscribe((h) => seen.push(h));
  const off2 = tip.subscribe(() => {});
  await Promise.all([tip.refresh(), tip.refresh()]);
  expect(reads).toBe(1);
  timers.fire();
  await flush();
  timers.fire();
  await flush();
  expect(seen).toEqual([null, 5, null, 7]);
  off1();
  expect(timers.running.size).toBe(1);
  off2();
  expect(timers.running.size).toBe(0);
});

function answering(status: number, body: unknown, statusText = "") {
  return async () => new Response(JSON.stringify(body), { status, statusText });
}

test.each([
  [answering(200, { price: 0.25 }), ok(0.25)],
  [answering(200, { result: { price: 2 } }), ok(2)],
  [answering(200, { price: 0 }), err("Invalid price data received")],
  [answering(200, { price: -1 }), err("Invalid price data received")],
  [answering(200, { price: "1" }), err("Invalid price data received")],
  [answering(200, {}), err("Invalid price data received")],
  [
    answering(503, {}, "Service Unavailable"),
    err("Price request failed (HTTP 503 Service Unavailable)"),
  ],
  [answering(500, {}), err("Price request failed (HTTP 500)")],
])("price answer %#", async (fetcher, expected) => {
  expect(await readPrice("https://p.test/rpc/v0", fetcher)).toEqual(expected);
});

test("the price read carries no key and hides USD after a failure", async () => {
  const sent: RequestInit[] = [];
  let price: unknown = 0.5;
  const warnings: string[] = [];
  const feed = createPriceFeed({
    rpcUrl: "https://p.test/rpc/v0",
    fetch: async (_url, init) => {
      sent.push(init);
      return new Response(JSON.stringify({ price }));
    },
    repeat: manualRepeat().repeat,
    log: { warn: (text: string) => warnings.push(text) },
  });
  await feed.refresh();
  expect(feed.state.nockToUsd).toBe(0.5);
  price = null;
  await feed.refresh();
  expect(feed.state).toMatchObject({
    nockToUsd: 0,
    error: "Invalid price data received",
  });
  expect(warnings).toEqual([
    "NOCK price unavailable; USD estimates are hidden: Invalid price data received",
  ]);
  expect(JSON.parse(sent[0]!.body as string)).toEqual({
    jsonrpc: "2.0",
    id: "price",
    method: "getTip",
    params: [],
  });
  expect(new Headers(sent[0]!.headers).get("Authorization")).toBeNull();
});

test("the indicator probes again only while disconnected", async () => {
  const answers = [false, true];
  let pings = 0;
  const timers = manualRepeat();
  const monitor = createConnectionMonitor(
    async () => answers[pings++] ?? true,
    timers.repeat,
  );
  const seen: string[] = [];
  monitor.subscribe((s) => seen.push(s));
  await monitor.start();
  expect(monitor.status).toBe("disconnected");
  timers.fire();
  await flush();
  expect(monitor.status).toBe("connected");
  timers.fire();
  await flush();
  expect(pings).toBe(2);
  expect(seen[0]).toBe("connecting");
});
