import { expect, test } from "vitest";
import { err, ok } from "../core/result";
import { parseRecipients } from "./developerRpc";

test.each([
  ["[]", "Recipients must be a JSON list with at least one entry"],
  ['{"a":1}', "Recipients must be a JSON list with at least one entry"],
])("%s is refused", (text, message) => {
  expect(parseRecipients(text)).toEqual(err(message));
});

test("broken JSON says so, a list passes", () => {
  const broken = parseRecipients("[{");
  expect(broken.ok).toBe(false);
  if (!broken.ok) expect(broken.error).toMatch(/^Recipients are not JSON: /);
  expect(parseRecipients('[{"address":"A","amount":1}]')).toEqual(
    ok([{ address: "A", amount: 1 }]),
  );
});
