import { expect, test } from "vitest";
import { failureLine } from "./failureLine";

const PAGE =
  "<html><head><title>500 Internal Server Error</title></head><body><h1>500 Internal Server Error</h1><p>devnet: injected fault</p></body></html>";

test.each([
  [`HTTP 500: ${PAGE}`, "HTTP 500: Internal Server Error"],
  [
    "HTTP 502: <!DOCTYPE html>\n<html>bad gateway</html>",
    "HTTP 502: Bad Gateway",
  ],
  ["HTTP 503: ", "HTTP 503: Service Unavailable"],
  ["HTTP 520: <p>origin error</p>", "HTTP 520: Server error"],
  ["HTTP 418: <b>teapot</b>", "HTTP 418: Request refused"],
  [`HTTP 500: ${"x".repeat(201)}`, "HTTP 500: Internal Server Error"],
  ['HTTP 429: {"error":"slow down"}', 'HTTP 429: {"error":"slow down"}'],
  ["HTTP 401: invalid or\n  expired key", "HTTP 401: invalid or expired key"],
  [
    "Network request timed out. Please try again.",
    "Network request timed out. Please try again.",
  ],
  ["Invalid balance response", "Invalid balance response"],
  ["a < b but > c", "a < b but > c"],
])("%j reads %j", (message, shown) => {
  expect(failureLine(message)).toBe(shown);
});
