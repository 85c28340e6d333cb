// The vault client: argument checks before anything is sent, error replies as failures, the
// useful part of the data as the value. It answers Results and never throws.
import { afterEach, describe, expect, test } from "vitest";
import { err, ok } from "../core/result";
import * as client from "./client";
import type { VaultReply, VaultRequest } from "./types";

let sent: VaultRequest[] = [];
function answer(reply: VaultReply | (() => never)) {
  sent = [];
  client.bindVaultClient(async (message) => {
    sent.push(message);
    return (typeof reply === "function" ? reply() : reply) as never;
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
    [
      "changePassword old",
      () => client.changePassword("", "n"),
      "oldPassword missing",
    ],
    [
      "changePassword new",
      () => client.changePassword("o", ""),
      "newPassword missing",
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
    expect(await call()).toEqual(err(text));
    expect(sent).toEqual([]);
  });

  test("answers the reply's error, or a generic one when it is empty", async () => {
    answer({ success: false, error: "Vault is locked" });
    expect(await client.getWallets()).toEqual(err("Vault is locked"));
    answer({ success: false, error: "" });
    expect(await client.lockVault()).toEqual(err("Vault operation failed"));
  });

  test("a sender that throws is answered as a failure, not thrown on", async () => {
    answer(() => {
      throw new Error("host gone");
    });
    expect(await client.vaultStatus()).toEqual(err("host gone"));
  });

  test("sends the message and returns the useful part", async () => {
    answer({
      success: true,
      data: { wallets: [{ nickname: "a", publicKey: "p" }] },
    });
    expect(await client.unlockVault("pw")).toEqual(
      ok([{ nickname: "a", publicKey: "p" }]),
    );
    expect(sent).toEqual([{ type: "vault:unlock", password: "pw" }]);
    answer({ success: true, data: { matches: true } });
    expect(await client.checkPassword("pw")).toEqual(ok(true));
    answer({ success: true, data: { fee: "18446744073709551615" } });
    expect(await client.getMinNetworkFee()).toEqual(ok(18446744073709551615n));
    answer({ success: true, data: { fee: "1e3" } });
    expect(await client.getMinNetworkFee()).toEqual(
      err("Invalid getMinNetworkFee response from WASM"),
    );
    answer({ success: true });
    expect(await client.wipeVault()).toEqual(ok(undefined));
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
    expect(copy).toEqual(ok(wallet));
    if (!copy.ok) throw new Error(copy.error);
    expect(copy.value.chainCode).not.toBe(wallet.chainCode);
    expect(copy.value.seedphrase).not.toBe(wallet.seedphrase);
  });
});
