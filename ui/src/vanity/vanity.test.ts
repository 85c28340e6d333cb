import { describe, expect, test } from "vitest";
import { formatVanityDuration } from "./duration";
import {
  PREFIX_IMPOSSIBLE_MESSAGE,
  PREFIX_LENGTH_MESSAGE,
  allowedDigits,
  expectedVanityAttempts,
} from "./prefix";

describe("formatVanityDuration", () => {
  test.each([
    [0.5, "less than a second"],
    [0, "less than a second"],
    [1, "about 1 second"],
    [59.9, "about 60 seconds"],
    [90, "about 1.5 minutes"],
    [3600, "about 1 hour"],
    [86_400 * 3.14, "about 3.1 days"],
    [86_400 * 365.25 * 1234, "about 1,200 years"],
    [86_400 * 365.25 * 2.5e6, "about 2.5M years"],
    [86_400 * 365.25 * 3.2e13, "about 3.2E13 years"],
  ])("%s s reads %s", (seconds, text) => {
    expect(formatVanityDuration(seconds)).toBe(text);
  });

  test.each([-1, NaN, Infinity])("%s has no text", (seconds) => {
    expect(formatVanityDuration(seconds)).toBeNull();
  });
});

describe("prefixes", () => {
  const characters = (prefix: string, insensitive: boolean, at: number) => {
    const digits = allowedDigits(prefix, insensitive);
    if (!digits.ok) throw new Error(digits.error);
    return (digits.value[at] ?? [])
      .map(
        (d) => "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"[d],
      )
      .join("");
  };

  test.each([
    ["nock", false, 0, "n"],
    ["N0CK", true, 0, "Nn"],
    ["N0CK", true, 1, "o"],
    ["1", true, 0, "1Li"],
    ["a", true, 0, "4Aa"],
    ["O", true, 0, "o"],
  ])(
    "%s (insensitive %s) accepts at %i: %s",
    (prefix, insensitive, at, want) => {
      expect(characters(prefix, insensitive, at)).toBe(want);
    },
  );

  test.each([
    ["", PREFIX_LENGTH_MESSAGE],
    ["2".repeat(56), PREFIX_LENGTH_MESSAGE],
    ["n0ck", PREFIX_IMPOSSIBLE_MESSAGE],
    ["é", PREFIX_IMPOSSIBLE_MESSAGE],
  ])("%j is refused", (prefix, message) => {
    expect(allowedDigits(prefix, false)).toEqual({ ok: false, error: message });
  });

  test.each([
    ["2", 12.5],
    ["D", 17.2],
    ["E", 725],
    ["z", 725],
    ["nock", 1.41e8],
  ])("expected attempts for %s are about %d", (prefix, attempts) => {
    const got = expectedVanityAttempts(prefix, false);
    expect(got).not.toBeNull();
    expect(Math.abs((got as number) / attempts - 1)).toBeLessThan(0.01);
  });

  test.each(["12", "", "0"])("%j has no estimate", (prefix) => {
    expect(expectedVanityAttempts(prefix, false)).toBeNull();
  });
});
