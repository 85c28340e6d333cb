// The home screen in the real host against a real local provider: a wallet created in the app,
// funded through the provider's faucet, shows its balance, its coinbase entry and the price;
// the provider's sign-in happens once per credential (a 401, a credential at its end and a
// restart are each checked against the provider's own log); a failing provider shows the
// failure line and Retry brings the data back; without a price no USD text is left.
// Screenshots of home in both themes (build/e2e-screenshots/home-*).
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { devnet, startDevnet } from "./lib/devnet.mjs";
import {
  KEY_DERIVATION_LIMIT,
  createWalletToHome,
  start,
} from "./lib/driver.mjs";
import { makeProfile } from "./lib/webdriver.mjs";

const NOCK = 65536;
const PASSWORD = "Quillory1";

describe("home screen with a funded wallet", () => {
  const profile = makeProfile("home");
  const dataDir = mkdtempSync(join(tmpdir(), "quillory-e2e-devnet-"));
  let provider;
  let d;
  before(async () => {
    provider = await startDevnet(dataDir);
    d = await start(profile);
    d.prefix = "home-";
  });
  after(async () => {
    await d?.host.quit();
    provider?.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  });

  /** Where the provider's log stands now, to count what follows. */
  const mark = () => provider.log.length;
  /** The sign-in requests since `from`, and how many RPC reads answered 200 or 401. */
  function since(from) {
    const lines = provider.log.slice(from);
    const count = (re) => lines.filter((line) => re.test(line)).length;
    return {
      signIn: [
        count(/ POST \/auth\/keyproof\/challenge -> 200$/),
        count(/ POST \/auth\/keyproof\/token -> 200$/),
        count(/ POST \/auth\/keys -> 200$/),
      ],
      reads: count(/ POST \/rpc(\/v[01])? -> 200$/),
      refused: count(/ POST \/rpc(\/v[01])? -> 401$/),
    };
  }
  const ONE_SIGN_IN = [1, 1, 1];
  /** What the provider logged since `from`, for a failure's message. */
  const logSince = (from) => provider.log.slice(from).join("\n");

  // The home screen's reads have settled: Refresh can be pressed.
  const idle = () =>
    d.host.waitFor(
      () =>
        [...document.querySelectorAll("button")].find(
          (b) => b.textContent.trim() === "Refresh",
        )?.disabled === false,
      { timeout: 30_000 },
    );
  /** A forced reload of balance, notes and history, waited for. */
  async function refresh() {
    await idle();
    await d.t("click", "Refresh");
    await d.host
      .waitFor(
        () =>
          [...document.querySelectorAll("button")].find(
            (b) => b.textContent.trim() === "Refresh",
          )?.disabled === true,
        { timeout: 5_000 },
      )
      .catch(() => {}); // a fast provider may finish before the first look
    await idle();
    assert.equal(
      await d.t("text", "[data-testid=wallet-data-error]"),
      null,
      "no failure line",
    );
  }

  const balanceText = () =>
    d.host.waitFor(() =>
      document.querySelector("[data-testid=balance]")?.textContent.trim(),
    );

  test("a new wallet, funded by the faucet, shows its balance, coinbase entry and price", async () => {
    const from = mark();
    const { address } = await createWalletToHome(d, profile, PASSWORD);

    await devnet("/devnet/faucet", { address, amount: 3 * NOCK });
    await devnet("/devnet/mine", { count: 1 });
    await refresh();
    await d.host.waitFor(
      () =>
        document.querySelector("[data-testid=balance]")?.textContent.trim() ===
        "3.00 NOCK",
      { timeout: 30_000 },
    );
    assert.equal(await d.t("text", "[data-testid=balance-usd]"), "~1.50 USD");
    assert.equal(await d.t("text", "[data-testid=price-chip]"), "$0.50");
    // The faucet's note arrived as the block's coinbase: one received entry.
    const rows = await d.t("texts", "[data-testid=activity] li");
    assert.equal(rows.length, 1, JSON.stringify(rows));
    assert.match(rows[0], /^Coinbase Reward\s/);
    assert.match(rows[0], /\+3\.00 NOCK\s+~1\.50 USD$/);
    // Every read since the wallet was made rode on one sign-in.
    assert.deepEqual(since(from).signIn, ONE_SIGN_IN);
    await d.shots("dashboard");
  });

  test("a 401 from the provider is recovered by exactly one new sign-in", async () => {
    // The key issued now lives 70 s: the next test meets it near its end.
    await devnet("/devnet/knobs", {
      fail: "401",
      count: 1,
      keyLifetimeSeconds: 70,
    });
    const from = mark();
    await refresh();
    const seen = since(from);
    assert.equal(seen.refused, 1);
    assert.deepEqual(seen.signIn, ONE_SIGN_IN, logSince(from));
    assert.equal(await balanceText(), "3.00 NOCK");
  });

  test("a credential within a minute of its end is replaced by exactly one new sign-in", async () => {
    await devnet("/devnet/knobs", { keyLifetimeSeconds: null });
    const from = mark();
    // The 70-second key is now less than 60 seconds from its end.
    await new Promise((done) => setTimeout(done, 11_000));
    await refresh();
    const seen = since(from);
    assert.equal(seen.refused, 0, "replaced before the provider refused it");
    assert.deepEqual(seen.signIn, ONE_SIGN_IN, logSince(from));
    assert.ok(seen.reads > 0);
  });

  test("a failing provider shows the failure line; Retry brings the data back", async () => {
    await devnet("/devnet/knobs", { fail: "500" });
    await idle();
    await d.t("click", "Refresh");
    const failure = await d.waitText("[data-testid=wallet-data-error]", 30_000);
    // The provider's HTML page is no message: its status text stands in for it.
    assert.match(failure, /^⚠️ HTTP 500: Internal Server Error\s+Retry$/);
    assert.equal(await balanceText(), "3.00 NOCK");
    await d.shots("dashboard-failure");
    await devnet("/devnet/knobs", { fail: null });
    await d.t("click", "Retry");
    await d.host.waitFor(
      () => !document.querySelector("[data-testid=wallet-data-error]"),
      { timeout: 30_000 },
    );
    assert.equal(await balanceText(), "3.00 NOCK");
  });

  test("after a restart the sealed credential is reused, and without a price no USD text is shown", async () => {
    await devnet("/devnet/knobs", { price: null });
    await d.host.quit();
    const from = mark();
    d = await start(profile);
    d.prefix = "home-";
    await d.route("lock-screen");
    await d.t("type", "#unlock-password", PASSWORD);
    await d.t("click", "Unlock");
    await d.route("dashboard", KEY_DERIVATION_LIMIT);
    await refresh();
    const seen = since(from);
    assert.deepEqual(seen.signIn, [0, 0, 0], logSince(from));
    assert.ok(seen.reads > 0);
    assert.equal(await balanceText(), "3.00 NOCK");
    assert.equal(await d.t("text", "[data-testid=price-chip]"), "—");
    const shown = await d.host.execute(() => document.body.innerText);
    assert.doesNotMatch(shown, /USD|\$/);
    assert.equal((await d.t("texts", "[data-testid=activity] li")).length, 1);
    await d.shots("dashboard-no-price");
  });
});
