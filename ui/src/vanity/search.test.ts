// The worker body against the real search module and the real secret core: every match it
// hands over is a phrase whose wallet has the wanted address.
import { describe, expect, test } from "vitest";
import type { FromWorker, StartMessage } from "./protocol";
import { DEVICE_MESSAGES } from "./gpu/device";
import { MESSAGES } from "./search";
import { check } from "./searchFailure";
import { loadNodeCore, loadNodeVanity } from "./testing/node-module";
import { runNodeSearch } from "./testing/nodeSearch";
import { startMessage as start } from "./testing/startMessage";

const run = (options: StartMessage, stopAfter = Infinity) =>
  runNodeSearch(options, stopAfter);

describe("the search worker's body", () => {
  test.each([
    ["2", false],
    ["e", true],
  ])(
    "prefix %s (insensitive %s) gives a verified wallet",
    async (prefix, insensitive) => {
      const events = await run(start({ prefix, insensitive }));
      const last = events[events.length - 1];
      if (last?.type !== "match") throw new Error(JSON.stringify(last));
      const doc = JSON.parse(new TextDecoder().decode(last.bytes)) as {
        mnemonic: string;
        pkh: string;
      };
      const core = await loadNodeCore();
      const wallet = core.walletFromKey(doc.mnemonic);
      if (!wallet.ok) throw new Error(wallet.error);
      const address = (JSON.parse(wallet.value) as { publicKey: string })
        .publicKey;
      expect(address).toBe(last.pkh);
      expect(doc.pkh).toBe(last.pkh);
      expect(
        insensitive
          ? "3Ee".includes(address[0] ?? "")
          : address.startsWith(prefix),
      ).toBe(true);
      expect(events[0]).toEqual({
        type: "status",
        message: "Preparing GPU mnemonic derivation…",
      });
      expect(events[1]).toEqual({
        type: "backend",
        adapter: "CPU · WASM",
        reason: DEVICE_MESSAGES.noWebGpu,
      });
    },
  );

  test("an attempt limit of 1 tests exactly one phrase", async () => {
    const events = await run(
      start({ prefix: "nockchain", maxAttempts: 1, backend: "cpu" }),
    );
    expect(events[0]).toEqual({
      type: "backend",
      adapter: "CPU · WASM",
      reason: "CPU selected",
    });
    expect(events.filter((e) => e.type === "progress")).toHaveLength(1);
    expect(events[events.length - 1]).toEqual({ type: "limit", attempts: 1 });
  });

  test.each([
    // A clock that never moves: one slice runs to the attempt limit.
    ["a still clock", () => () => 0, () => [7]],
    // A clock past the slice at every reading: one batch a slice, each one reported.
    [
      "a racing clock",
      () => {
        let t = 0;
        return () => (t += 1000);
      },
      (lanes: number) =>
        Array.from({ length: Math.ceil(7 / lanes) }, (_, i) =>
          Math.min(7, (i + 1) * lanes),
        ),
    ],
  ])(
    "batches run back to back within a time slice, then progress (%s)",
    async (_, clock, reported) => {
      const { lanes } = check((await loadNodeVanity()).vanity_lanes());
      const events = await runNodeSearch(
        start({ prefix: "nockchain", maxAttempts: 7, backend: "cpu" }),
        Infinity,
        (env) => ({ ...env, now: clock() }),
      );
      const progress = events.flatMap((e) =>
        e.type === "progress" ? [e.attempts] : [],
      );
      expect(progress).toEqual(reported(lanes));
      expect(events[events.length - 1]).toEqual({ type: "limit", attempts: 7 });
    },
  );

  test("stop ends the search with stopped and no error", async () => {
    const events = await run(start({ prefix: "nockchain" }), 2);
    expect(events[events.length - 1]).toEqual({ type: "stopped" });
    expect(events.some((e) => e.type === "error")).toBe(false);
  });

  test.each([
    [{ backend: "gpu" as never }, MESSAGES.backend],
    [{ keyMode: "other" as never }, MESSAGES.keyMode],
    [{ steps: 17 }, MESSAGES.steps],
    [{ maxAttempts: -1 }, MESSAGES.maxAttempts],
    [{ prefix: "" }, "Use a prefix of 1 to 55 characters."],
    [
      { prefix: "n0ck" },
      expect.stringMatching(/^This prefix cannot match\./) as unknown as string,
    ],
  ])("%j is refused", async (overrides, message) => {
    const events = await run(start(overrides));
    expect(events).toEqual([{ type: "error", message }]);
  });
});
