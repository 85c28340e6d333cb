import { describe, expect, test } from "vitest";
import { isCanonicalAddress } from "./address";

// A wallet's address as the vault computes it, and the chain's 54-character testing signer.
const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const SHORT = "6PUVSwdGb5vjzkjPDRzYotBUE3TErT2PPp4bPeNBmyrLnvuZh3b3qm2";

describe("address texts", () => {
  test.each([
    [ADDRESS, true],
    [SHORT, true],
    ["1", true],
    ["", false],
    [ADDRESS + "x", false], // value past p^5
    ["1" + ADDRESS, false], // a leading "1" re-encodes without it
    [ADDRESS.replace("9", "0"), false], // "0" is not in the alphabet
    [` ${ADDRESS}`, false],
    ["z".repeat(55), false],
  ])("%j is an address: %s", (text, expected) => {
    expect(isCanonicalAddress(text)).toBe(expected);
  });
});
