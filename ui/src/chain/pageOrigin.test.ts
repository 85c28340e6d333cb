import { expect, test } from "vitest";
import { pageOrigin } from "./pageOrigin";

test.each([
  [
    {
      origin: "quillory://localhost",
      protocol: "quillory:",
      host: "localhost",
    },
    "quillory://localhost",
  ],
  [
    { origin: "null", protocol: "quillory:", host: "localhost" },
    "quillory://localhost",
  ],
  [{ origin: "", protocol: "quillory:", host: "app" }, "quillory://app"],
  [
    {
      origin: "http://127.0.0.1:5173",
      protocol: "http:",
      host: "127.0.0.1:5173",
    },
    "http://127.0.0.1:5173",
  ],
])("%j names %s", (where, origin) => {
  expect(pageOrigin(where)).toBe(origin);
});
