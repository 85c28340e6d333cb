import { expect, test } from "vitest";
import { base58Decode, base58Encode } from "./base58";

test.each([
  [[], ""],
  [[0], "1"],
  [[0, 0, 1], "112"],
  [[0xff], "5Q"],
  [[1, 2, 3, 4, 5, 6, 7, 8, 9], "kA3B2yGe2z4"],
])("bytes %j are %s and back", (bytes, text) => {
  expect(base58Encode(Uint8Array.from(bytes))).toBe(text);
  expect(Array.from(base58Decode(text)!)).toEqual(bytes);
});

test("letters outside the alphabet are refused", () => {
  for (const text of ["0", "O", "I", "l", "abc+"])
    expect(base58Decode(text)).toBeNull();
});
