// The client layers: argument checks before anything is sent, error replies raised, the useful
// part of the data returned; the service turns both into result objects.
import { afterEach, describe, expect, test } from "vitest";
import * as client from "./client";
import * as service from "./service";
import type { VaultMessage, VaultReply } from "./types";

let sent: VaultMessage[] = [];
function answer(reply: VaultReply) {
  sent = [];
  client.bindVaultClient(async (message) => {
    sent.push(message);
    return reply;
  });
}
afterEach(() => answer({ success: true }));

describe("vault client", () => {
  test.each([
    ["newVault", () => client.newVault(""), "localPassword missing"],
    [
      "unlockVault",
      () => client.unlockVault(undefined as never),
      "localPassword missing",
    ],
    [
      "checkPassword",
      () => client.checkPassword(7 as never),
      "localPassword missing",
    ],
    ["importWallet", () => client.importWallet("", "k"), "nickname missing"],
    ["importWallet key", () => client.importWallet("n", ""), "key missing"],
    ["validateWalletKey", () => client.validateWalletKey(""), "key missing"],
    [
      "renameWallet old",
      () => client.renameWallet("", "b"),
      "oldNickname missing",
    ],
    [
      "renameWallet new",
      () => client.renameWallet("a", ""),
      "newNickname missing",
    ],
    [
      "createAndSignTx notes",
      () => client.createAndSignTx("n", {} as never, [{}]),
      "notes must be an array",
    ],
    [
      "createAndSignTx recipients",
      () => client.createAndSignTx("n", [], []),
      "recipients must include at least one destination",
    ],
    ["signTxJam", () => client.signTxJam("n", "  "), "base64Jam missing"],
    [
      "signTxJamSelected",
      () => client.signTxJamSelected("n", "AA==", "x" as never),
      "selectedSpends must be an array",
    ],
    ["toRawTxJam", () => client.toRawTxJam(""), "base64Jam missing"],
  ])("%s refuses bad arguments without sending", async (_name, call, text) => {
    answer({ success: true });
    await expect(call()).rejects.toThrow(text);
    expect(sent).toEqual([]);
  });

  test("raises the reply's error, or a generic one when it is empty", async () => {
    answer({ success: false, error: "Vault is locked" });
    await expect(client.getWallets()).rejects.toThrow("Vault is locked");
    answer({ success: false, error: "" });
    await expect(client.lockVault()).rejects.toThrow("Vault operation failed");
  });

  test("sends the message and returns the useful part", async () => {
    answer({
      success: true,
      data: { wallets: [{ nickname: "a", publicKey: "p" }] },
    });
    expect(await client.unlockVault("pw")).toEqual([
      { nickname: "a", publicKey: "p" },
    ]);
    expect(sent).toEqual([{ type: "vault:unlock", password: "pw" }]);
    answer({ success: true, data: { fee: "18446744073709551615" } });
    expect(await client.getMinNetworkFee()).toBe(18446744073709551615n);
    answer({ success: true });
    expect(await client.wipeVault()).toBeUndefined();
  });

  test("exportWallet returns a copy of the record's fields", async () => {
    const wallet = {
      publicKey: "p",
      privateKey: "k",
      extendedPublicKey: "zpub",
      extendedPrivateKey: "zprv",
      chainCode: Array(32).fill(1),
      parentFingerprint: [1, 2, 3, 4],
      depth: 0,
      index: 0,
      version: 1,
      seedphrase: Array(24).fill("w"),
    };
    answer({ success: true, data: { wallet } });
    const copy = await client.exportWallet("a");
    expect(copy).toEqual(wallet);
    expect(copy.chainCode).not.toBe(wallet.chainCode);
    expect(copy.seedphrase).not.toBe(wallet.seedphrase);
  });
});

describe("vault service", () => {
  test("wraps results and failures", async () => {
    answer({ success: true, data: { matches: true } });
    expect(await service.checkPassword("pw")).toEqual({
      success: true,
      data: true,
    });
    expect(await service.checkPassword("")).toEqual({
      success: false,
      error: "localPassword missing",
    });
  });
});
