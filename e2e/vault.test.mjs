// The vault engine in the real host: a vault created from the page survives a restart in
// wallet.json, unlocks with its password only, and the unlock time at the default Argon2id cost
// is measured in the web view. The page reaches the engine through the interface's own module.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, describe, test } from "node:test";
import { HostSession, makeProfile, walletFile } from "./lib/webdriver.mjs";

const PASSWORD = "Tüpfelhyäne 42";

/** Sends vault messages in the page, in order, and times each one. */
function sendAll(host, messages) {
  return host.executeAsync(async (list) => {
    const engine = await import("/assets/vault-engine.js");
    const replies = [];
    for (const message of list) {
      const start = performance.now();
      const reply = await engine.handleVaultMessage(message);
      replies.push({ reply, ms: performance.now() - start });
    }
    return replies;
  }, messages);
}

async function run(host, messages) {
  const answer = await sendAll(host, messages);
  assert.equal(answer.error, undefined, answer.error);
  return answer.value;
}

const storedVault = (profile) =>
  JSON.parse(readFileSync(walletFile(profile), "utf8")).morvex_vault_v1;

describe("vault engine in the host", () => {
  const profile = makeProfile("vault");
  let host;
  after(async () => host?.quit());

  test("a vault made in the page is in wallet.json and unlocks after a restart with its password only", async () => {
    host = await HostSession.start(profile);
    const [status, made, listed, after] = await run(host, [
      { type: "vault:status" },
      { type: "vault:newVault", password: PASSWORD },
      { type: "vault:getWallets" },
      { type: "vault:status" },
    ]);
    assert.deepEqual(status.reply, {
      success: true,
      data: { exists: false, unlocked: false },
    });
    assert.deepEqual(made.reply, { success: true });
    assert.deepEqual(listed.reply, { success: true, data: { wallets: [] } });
    assert.deepEqual(after.reply, {
      success: true,
      data: { exists: true, unlocked: true },
    });
    const buildMs = made.ms;
    await host.quit();
    host = null;

    const built = storedVault(profile);
    assert.deepEqual(Object.keys(built).sort(), [
      "data",
      "kdf",
      "log",
      "wrappedVmk",
    ]);
    assert.deepEqual(
      built.log.map((entry) => entry.operation),
      ["BUILD_VAULT", "GET_WALLETS"],
    );

    host = await HostSession.start(profile);
    const [restarted, wrongCase, wrongSpace, right, listedAgain] = await run(
      host,
      [
        { type: "vault:status" },
        { type: "vault:unlock", password: PASSWORD.toLowerCase() },
        { type: "vault:unlock", password: `${PASSWORD} ` },
        { type: "vault:unlock", password: PASSWORD },
        { type: "vault:getWallets" },
      ],
    );
    assert.deepEqual(restarted.reply, {
      success: true,
      data: { exists: true, unlocked: false },
    });
    for (const wrong of [wrongCase, wrongSpace]) {
      assert.deepEqual(wrong.reply, {
        success: false,
        error: "failed to unwrap VMK",
      });
    }
    assert.deepEqual(right.reply, { success: true, data: { wallets: [] } });
    assert.deepEqual(listedAgain.reply, {
      success: true,
      data: { wallets: [] },
    });
    // Argon2id at m=131072 KiB, t=3, p=1; the first run after a start also grows the memory.
    const ms = (entry) => `${entry.ms.toFixed(0)} ms`;
    console.log(
      `vault timings in the web view: newVault ${buildMs.toFixed(0)} ms; after a restart` +
        ` unlock (wrong) ${ms(wrongCase)}, (wrong) ${ms(wrongSpace)}, (right) ${ms(right)}`,
    );
    await host.quit();
    host = null;

    const reopened = storedVault(profile);
    assert.deepEqual(
      reopened.log.map((entry) => entry.operation),
      ["BUILD_VAULT", "GET_WALLETS", "UNLOCK", "GET_WALLETS"],
    );
    for (const field of ["kdf", "wrappedVmk", "data"])
      assert.deepEqual(reopened[field], built[field]);
  });

  test("the Keyproof login is signed in the web view with the vault's own key", async () => {
    const fresh = makeProfile("vault-keyproof");
    const session = await HostSession.start(fresh);
    try {
      // The chain wallet's own signature of "hello" by this phrase's key.
      const hello = JSON.parse(
        readFileSync(
          new URL("../tests/fixtures/keyproof/hello.json", import.meta.url),
          "utf8",
        ),
      );
      const sign = {
        type: "vault:signKeyproofV1",
        nickname: "Main",
        address: hello.address,
        message: hello.message,
      };
      const [, , signed, , locked] = await run(session, [
        { type: "vault:newVault", password: PASSWORD },
        { type: "vault:importWallet", nickname: "Main", key: hello.phrase },
        sign,
        { type: "vault:lock" },
        sign,
      ]);
      assert.deepEqual(signed.reply, {
        success: true,
        data: { signature: hello.signature, public_key: hello.public_key },
      });
      assert.deepEqual(locked.reply, {
        success: false,
        error: "Unlock your wallet first",
      });
    } finally {
      await session.quit();
    }
  });
});
