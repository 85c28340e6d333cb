import { expect, test } from "vitest";
import {
  detailsShortAddress,
  detailsTimestamp,
  exactNock,
  feeText,
  formatNock,
  historyRelativeTime,
  historyShortAddress,
  parseAmount,
  priceText,
  relativeTime,
  shortAddress,
  summaryNock,
  typedAmount,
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

test.each([
  [0, "0 nicks"],
  [1, "1 nick"],
  [99, "99 nicks"],
  [1000, "1,000 nicks"],
  [65535, "65,535 nicks"],
  [NOCK, "1 NOCK"],
  [NOCK + NOCK / 2, "1.5 NOCK"],
  [NOCK + 1, "1.00001526 NOCK"],
  [1234 * NOCK, "1,234 NOCK"],
])("fee of %i nicks reads %s", (nicks, text) => {
  expect(feeText(nicks)).toBe(text);
});

test.each([
  [NOCK, "1.00"],
  [1234.5 * NOCK, "1,234.50"],
  [1, "0.00001526"],
  [NOCK / 8, "0.125"],
])("summary of %i nicks reads %s", (nicks, text) => {
  expect(summaryNock(nicks)).toBe(text);
});

test.each([
  [0, "0"],
  [1, "0.0000152587890625"],
  [80_904_192, "1234.5"],
  [65535, "0.9999847412109375"],
  [Number.MAX_SAFE_INTEGER, "137438953471.9999847412109375"],
])("%i nicks are exactly %s NOCK", (nicks, text) => {
  expect(exactNock(nicks)).toBe(text);
});

test.each([
  [historyShortAddress, "123456789", "123456789"],
  [historyShortAddress, "1234567890", "123456...567890"],
  [detailsShortAddress, "1234567890123456", "1234567890123456"],
  [detailsShortAddress, "12345678901234567", "12345678...01234567"],
])("%o shortens %s to %s", (shorten, text, short) => {
  expect(shorten(text)).toBe(short);
});

test.each([
  [NOW - 59_000, "just now"],
  [NOW - 60_000, "1 minute ago"],
  [NOW - 59 * 60_000, "59 minutes ago"],
  [NOW - 3_600_000, "1 hour ago"],
  [NOW - 23 * 3_600_000, "23 hours ago"],
  [NOW - 86_400_000, "1 day ago"],
  [NOW - 40 * 86_400_000, "40 days ago"],
])("history time of %i reads %s", (ms, text) => {
  expect(historyRelativeTime(ms, NOW)).toBe(text);
});

const LOCAL = new Date(2026, 11, 14, 9, 5, 3).getTime();
test.each([
  [LOCAL, "12/14/2026, 09:05:03"],
  [LOCAL / 1000, "12/14/2026, 09:05:03"],
  [new Date(2026, 0, 2, 23, 59, 59).getTime(), "01/02/2026, 23:59:59"],
  [new Date(2026, 0, 2, 0, 0, 0).getTime(), "01/02/2026, 00:00:00"],
  [NaN, "Invalid date"],
  [-5, "Invalid date"],
  ["soon", "Invalid date"],
  [undefined, "Invalid date"],
  [8.64e15 + 1, "Invalid date"],
])("timestamp %s reads %s", (value, text) => {
  expect(detailsTimestamp(value)).toBe(text);
});

// ---- Typed amounts ----

test.each([
  ["1,234.5", 80_904_192],
  ["1234.5", 80_904_192],
  ["0.0000152587890625", 1],
  // Half a nick rounds up, just under half rounds down.
  ["0.00000762939453125", null], // 17 decimals
  ["0.0000076293945312", 0],
  ["0.0000076293945313", 1],
  ["1", NOCK],
  ["0", 0],
  ["0.5", NOCK / 2],
  ["137438953471.9999847412109375", 9_007_199_254_740_991], // 2^53 − 1 nicks
  ["137438953471.9999847412109", 9_007_199_254_740_991],
  ["137438953472", null], // 2^53 nicks
  ["1,23", null],
  ["12,345,678", 12_345_678 * NOCK],
  ["1234,567", null],
  [",123", null],
  ["1.", null],
  [".5", null],
  ["", null],
  ["-1", null],
  ["1e3", null],
  ["0x10", null],
  [" 2 ", 2 * NOCK],
])("the entry %j is %s nicks", (text, nicks) => {
  expect(parseAmount(text)).toBe(nicks);
});

test.each([
  ["1,234", "", "1234"],
  ["12.", "12", "12."],
  ["12.a", "12.", "12."],
  ["1.2.3", "1.2", "1.2"],
  ["", "5", ""],
  ["0.12345678901234567", "0.1234567890123456", "0.1234567890123456"],
])("typing %j after %j keeps %j", (next, previous, kept) => {
  expect(typedAmount(next, previous)).toBe(kept);
});

test.each([
  [1, "0.0000152587890625"],
  [NOCK, "1"],
  [80_904_192, "1234.5"],
  [9_007_199_254_740_991, "137438953471.9999847412109375"],
  [0, "0"],
])("%i nicks as entry text reads %s", (nicks, text) => {
  expect(exactNock(nicks)).toBe(text);
});

test("entry text of any nick count reads back to the same count", () => {
  for (const nicks of [1, 2, 3, 255, 65535, 65537, 123_456_789, 2 ** 40 + 7])
    expect(parseAmount(exactNock(nicks))).toBe(nicks);
});
