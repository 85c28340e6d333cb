import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { expect, test } from "vitest";
import { APP_VERSION } from "./appVersion";

test("the version shown is the package's", () => {
  const pkg = JSON.parse(
    readFileSync(resolve(import.meta.dirname, "../../package.json"), "utf8"),
  ) as { version: string };
  expect(APP_VERSION).toBe(pkg.version);
});
