import { expect, test } from "vitest";
import {
  formatNock,
  priceText,
  relativeTime,
  shortAddress,
  usdEstimate,
} from "./amounts";

const NOCK = 65536;

test.each([
  [10 * NOCK - (3 * NOCK + 1000), 2, "6.98"],
  [3 * NOCK + 1000, 2, "3.02"],
  [1234.5 * NOCK, 2, "1,234.50"],
  [1, 8, "0.00001526"],
  [0, 2, "0.00"],
])("%i nicks with %i decimals reads %s", (nicks, decimals, text) => {
  expect(formatNock(nicks, decimals)).toBe(text);
});

test.each([
  [NOCK, 2, "~2.00 USD"],
  [NOCK, 0.5, "~0.500 USD"],
  [1, 0.01, "<0.001 USD"],
  [NOCK, 0, null],
  [NOCK, -1, null],
  [NOCK, NaN, null],
  [0, 2, null],
])("%i nicks at %f USD: %s", (nicks, price, text) => {
  expect(usdEstimate(nicks, price)).toBe(text);
});

test.each([
  [0.5, "$0.50"],
  [0.1234567, "$0.123457"],
  [1234, "$1,234.00"],
])("price %f reads %s", (price, text) => {
  expect(priceText(price)).toBe(text);
});

test.each([
  ["abcdefghijk", "abcdefghijk"],
  ["abcdefghijkl", "abcdef...ijkl"],
])("address %s shortens to %s", (text, short) => {
  expect(shortAddress(text)).toBe(short);
});

const NOW = new Date(2026, 11, 30, 12, 0, 0).getTime();
test.each([
  [NOW - 59_000, "Just now"],
  [NOW - 5 * 60_000, "5m ago"],
  [NOW - 3 * 3_600_000, "3h ago"],
  [NOW - 7 * 86_400_000, "7d ago"],
  [new Date(2026, 11, 14, 9).getTime(), "Dec 14"],
])("%i reads %s", (ms, text) => {
  expect(relativeTime(ms, NOW)).toBe(text);
});
