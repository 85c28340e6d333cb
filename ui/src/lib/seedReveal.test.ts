import { expect, test } from "vitest";
import { err, ok } from "../core/result";
import { ManualClock } from "./testing";
import {
  INCORRECT_PASSWORD,
  NO_PHRASE,
  REVEAL_MS,
  SeedReveal,
  canRevealPhrase,
} from "./seedReveal.svelte";
import type { Wallet } from "./wallet";

const WORDS = ["route", "run", "sing"];
const software = { id: "vault-Main", name: "Main", addresses: ["A"] } as Wallet;

function rig(phrase: string[] | null = WORDS) {
  const clock = new ManualClock();
  const exported: string[] = [];
  const reveal = new SeedReveal({
    clock,
    verifyPassword: async (p) => p === "right",
    exportWallet: async (nickname) => {
      exported.push(nickname);
      return ok({ seedphrase: phrase ?? undefined });
    },
  });
  return { clock, reveal, exported };
}

test("the phrase shows only after the right password and is gone again after one minute", async () => {
  const { clock, reveal, exported } = rig();
  expect(await reveal.reveal(software, "wrong")).toEqual(
    err(INCORRECT_PASSWORD),
  );
  expect(exported).toEqual([]);
  expect(reveal.words).toBeNull();
  expect(await reveal.reveal(software, "right")).toEqual(ok(undefined));
  expect(exported).toEqual(["Main"]);
  expect(reveal.words).toEqual(WORDS);
  clock.advance(REVEAL_MS - 1000);
  expect(reveal.secondsLeft).toBe(1);
  clock.advance(1000);
  expect(reveal.words).toBeNull();
});

test.each([
  ["watch-only", { ...software, id: "watch-A", watchOnly: true }],
  ["hardware", { ...software, id: "hardware-A", hardware: {} }],
  ["vault id but a device record", { ...software, hardware: {} }],
])(
  "a %s wallet never reveals anything, whatever the password",
  async (_, wallet) => {
    const { reveal, exported } = rig();
    expect(canRevealPhrase(wallet as Wallet)).toBe(false);
    expect(await reveal.reveal(wallet as Wallet, "right")).toEqual(
      err(NO_PHRASE),
    );
    expect(exported).toEqual([]);
  },
);

test("a wallet imported from an extended key has no phrase to show", async () => {
  const { reveal } = rig(null);
  expect(await reveal.reveal(software, "right")).toEqual(err(NO_PHRASE));
  expect(reveal.words).toBeNull();
});
