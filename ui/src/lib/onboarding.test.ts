import { describe, expect, test } from "vitest";
import {
  DECOY_POOL,
  KEYFILE_MESSAGES,
  passwordStrength,
  phraseQuestion,
  readKeyfile,
  typedKeyError,
} from "./onboarding";
import { err, ok, type Result } from "../core/result";

describe("password strength", () => {
  test.each([
    ["", null],
    ["abc", ["Weak", 1, "#dc2626"]],
    ["abcdefgh", ["Weak", 2, "#dc2626"]],
    ["abcdefgH", ["Medium", 3, "#fde047"]],
    ["abcdefgH1", ["Medium", 4, "#fde047"]],
    ["abcdefgH1!", ["Strong", 5, "#16a34a"]],
    ["abcdefgH1!xy", ["Strong", 6, "#16a34a"]],
  ])("%j", (password, expected) => {
    const s = passwordStrength(password);
    expect(s && [s.label, s.score, s.colour]).toEqual(expected);
  });
});

describe("phrase check", () => {
  const phrase = [
    "abandon", "ability", "zoo", "zone", "wrist", "year", "youth", "zero",
    "wine", "wing", "wink", "winner", "winter", "wire", "wisdom", "wise",
    "wish", "witness", "wolf", "woman", "wonder", "wood", "wool", "word",
  ]; // prettier-ignore

  test("four distinct choices: the answer and decoys from the first 24 list words, none from the phrase", () => {
    for (let i = 0; i < 50; i++) {
      const q = phraseQuestion(phrase);
      expect(q.position).toBeGreaterThanOrEqual(1);
      expect(q.position).toBeLessThanOrEqual(24);
      const answer = phrase[q.position - 1]!;
      expect(q.choices).toContain(answer);
      expect(new Set(q.choices).size).toBe(4);
      for (const decoy of q.choices.filter((c) => c !== answer)) {
        expect(DECOY_POOL).toContain(decoy);
        expect(phrase).not.toContain(decoy);
      }
    }
  });
});

test.each([
  ["phrase", "  ", "Enter your seed phrase."],
  ["zprv", "", "Enter your extended private key."],
  ["phrase", "word ".repeat(12), "Enter exactly 24 recovery words."],
  ["phrase", " a\tb\n" + "w ".repeat(22), ""],
  ["zprv", "xprv123", "Enter an extended private key starting with zprv."],
  ["zprv", " zprv123 ", ""],
] as const)("typed %s %j", (method, key, message) => {
  expect(typedKeyError(method, key)).toBe(message);
});

describe("key files", () => {
  const phrase = "w ".repeat(24).trim();
  const address = async (p: string) => ok(`addr-of-${p.length}`);

  test("the same phrase twice is offered once; white space collapses; the bytes are wiped", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const choices = await readKeyfile(
      bytes,
      async () => ok([phrase, ` ${phrase.replaceAll(" ", "\n  ")} `]),
      address,
    );
    expect(choices).toEqual(
      ok([{ phrase, address: `addr-of-${phrase.length}` }]),
    );
    expect([...bytes]).toEqual([0, 0, 0]);
  });

  test.each([
    [new Uint8Array(0), async () => ok([phrase]), KEYFILE_MESSAGES.size],
    [
      new Uint8Array(1_048_577),
      async () => ok([phrase]),
      KEYFILE_MESSAGES.size,
    ],
    [
      new Uint8Array(4),
      async () => err("bad jam"),
      KEYFILE_MESSAGES.unreadable,
    ],
    [new Uint8Array(4), async () => ok([]), KEYFILE_MESSAGES.none],
    [new Uint8Array(4), async () => ok([7]), KEYFILE_MESSAGES.notText],
    [new Uint8Array(4), async () => ok(["a b c"]), KEYFILE_MESSAGES.wordCount],
  ])("refuses with its message (%#)", async (bytes, parse, message) => {
    bytes.fill(9);
    expect(
      await readKeyfile(
        bytes,
        parse as () => Promise<Result<unknown[]>>,
        address,
      ),
    ).toEqual(err(message));
    expect(bytes.every((b) => b === 0)).toBe(true);
  });
});
