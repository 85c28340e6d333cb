import { expect, test } from "vitest";
import { err, ok } from "../core/result";
import { FeePreview, PREVIEW_DELAY_MS, type PreviewState } from "./feePreview";

function rig() {
  const states: PreviewState[] = [];
  const timers: { run: () => void; ms: number; cancelled: boolean }[] = [];
  const preview = new FeePreview({
    onChange: (state) => states.push(state),
    later: (run, ms) => {
      const timer = { run, ms, cancelled: false };
      timers.push(timer);
      return timer;
    },
    cancel: (timer) => ((timer as { cancelled: boolean }).cancelled = true),
  });
  return { preview, states, timers };
}

const kept = (txId: string) => ({
  signedTx: "tx",
  feePaid: 300,
  txId,
  inputNotes: ["a/b"],
});

test("a change cancels the scheduled run; only the newest run writes and is kept", async () => {
  const { preview, states, timers } = rig();
  let releaseOld!: () => void;
  const oldRun = new Promise<void>((resolve) => (releaseOld = resolve));
  preview.schedule({
    key: "old",
    build: async () => {
      await oldRun;
      return ok({ fee: 1, kept: kept("old") });
    },
  });
  expect(timers[0]!.ms).toBe(PREVIEW_DELAY_MS);
  timers[0]!.run(); // the old run starts and waits
  preview.schedule({
    key: "new",
    build: async () => ok({ fee: 300, kept: kept("new") }),
  });
  timers[1]!.run();
  await Promise.resolve();
  releaseOld();
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(states.at(-1)).toEqual({ status: "ready", fee: 300 });
  expect(preview.keptFor("new")?.txId).toBe("new");
  expect(preview.keptFor("old")).toBeUndefined();

  preview.schedule({ key: "x", build: async () => ok({ fee: 5 }) });
  expect(timers[1]!.cancelled).toBe(false);
  preview.schedule(null);
  expect(timers[2]!.cancelled).toBe(true);
  expect(states.at(-1)).toEqual({ status: "none" });
  expect(preview.keptFor("new")).toBeUndefined();
});

test("a failed preview shows its error, or the default text, and keeps nothing", async () => {
  const { preview, states, timers } = rig();
  preview.schedule({ key: "k", build: async () => err("insufficient funds") });
  timers[0]!.run();
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(states).toEqual([
    { status: "calculating" },
    { status: "failed", error: "insufficient funds" },
  ]);
  preview.schedule({ key: "k", build: async () => err("") });
  timers[1]!.run();
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(states.at(-1)).toEqual({
    status: "failed",
    error: "Failed to calculate fee",
  });
  expect(preview.keptFor("k")).toBeUndefined();
});
