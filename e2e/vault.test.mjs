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
      const phrase =
        "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion " +
        "salt salon village raccoon chair demise neutral school confirm";
      const address = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
      const sign = {
        type: "vault:signKeyproofV1",
        nickname: "Main",
        address,
        message: "hello",
      };
      const [, , signed, , locked] = await run(session, [
        { type: "vault:newVault", password: PASSWORD },
        { type: "vault:importWallet", nickname: "Main", key: phrase },
        sign,
        { type: "vault:lock" },
        sign,
      ]);
      // The chain wallet's own signature of "hello" by this phrase's key.
      assert.deepEqual(signed.reply, {
        success: true,
        data: {
          signature: {
            chal:
              "00000000e328b05000000000eadacf77000000000116dd4400000000c241d6d9" +
              "000000001f1f322000000000dbb9207e00000000da30ed1800000000416e9c7a",
            sig:
              "000000006f38ded9000000007a0b595a00000000ddec301800000000c8ce23dc" +
              "000000000c083804000000004206107600000000170e2af2000000004ecfacfe",
          },
          public_key:
            "319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwf" +
            "yJKQmGEguWkoheGj3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX",
        },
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
