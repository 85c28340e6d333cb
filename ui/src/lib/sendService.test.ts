import { afterAll, expect, test } from "vitest";
import { err, ok } from "../core/result";
import { handleVaultMessage } from "../vault/app";
import { bindVaultClient } from "../vault/client";
import type { VaultSend } from "../vault/types";
import { confirmPassword } from "./sendService";

afterAll(() => bindVaultClient(handleVaultMessage));

test.each([
  [{ success: true, data: { matches: true } }, ok(true)],
  [
    { success: true, data: { matches: false } },
    err("Incorrect wallet password"),
  ],
  // How the vault really answers a wrong password.
  [
    { success: false, error: "failed to unwrap VMK" },
    err("Incorrect wallet password"),
  ],
  [
    { success: false, error: "Vault is locked" },
    err("Unable to confirm payment"),
  ],
])("the vault's answer %j confirms as %j", async (reply, outcome) => {
  bindVaultClient((async () => reply) as unknown as VaultSend);
  expect(await confirmPassword("pw")).toEqual(outcome);
});
