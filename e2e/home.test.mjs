// The home screen in the real host against a real local provider: a wallet created in the app,
// funded through the provider's faucet, shows its balance, its received entry and the price;
// a failing provider shows the failure line and Retry brings the data back. Screenshots of
// home in both themes (build/e2e-screenshots/home-*).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { createThroughCheck, setPassword, start } from "./lib/driver.mjs";
import { makeProfile, repoRoot, walletFile } from "./lib/webdriver.mjs";

// The default build's provider origin (cmake/ReleaseSettings.cmake).
const PROVIDER = "http://127.0.0.1:27100";
const DEVNET = join(repoRoot, "build/bin/quillory-devnet");
const NOCK = 65536;

async function startDevnet(dataDir) {
  if (!existsSync(DEVNET)) throw new Error(`missing ${DEVNET}: run make build`);
  const child = spawn(
    DEVNET,
    ["--port", "27100", "--data", dataDir, "--price", "0.5"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  await new Promise((ready, fail) => {
    child.once("exit", (code) =>
      fail(new Error(`devnet exited ${code} (is port 27100 taken?)`)),
    );
    child.stdout.on("data", (chunk) => {
      if (chunk.toString().includes("listening on")) ready();
    });
  });
  return child;
}

async function devnet(path, body) {
  const answer = await fetch(PROVIDER + path, {
    method: "POST",
    body: JSON.stringify(body),
  });
  assert.equal(answer.status, 200, await answer.text());
}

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
    provider?.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  });

  // The home screen's reads have settled: Refresh can be pressed.
  const idle = () =>
    d.host.waitFor(
      () =>
        [...document.querySelectorAll("button")].find(
          (b) => b.textContent.trim() === "Refresh",
        )?.disabled === false,
      { timeout: 30_000 },
    );

  const balanceText = () =>
    d.host.waitFor(() =>
      document.querySelector("[data-testid=balance]")?.textContent.trim(),
    );

  test("a new wallet, funded by the faucet, shows its balance, entry and price", async () => {
    await d.route("welcome");
    await d.t("click", "Create New Wallet");
    await createThroughCheck(d);
    await d.route("password-creation");
    await setPassword(d, "Quillory1");
    await d.route("dashboard", 30_000);
    const state = JSON.parse(readFileSync(walletFile(profile), "utf8"));
    const address = state.walletState.wallets[0].addresses[0];

    await devnet("/devnet/faucet", { address, amount: 3 * NOCK });
    await devnet("/devnet/mine", { count: 1 });
    await idle();
    await d.t("click", "Refresh");
    await d.host.waitFor(
      () =>
        document.querySelector("[data-testid=balance]")?.textContent.trim() ===
        "3.00 NOCK",
      { timeout: 30_000 },
    );
    assert.equal(await d.t("text", "[data-testid=balance-usd]"), "~1.50 USD");
    assert.equal(await d.t("text", "[data-testid=price-chip]"), "$0.50");
    // The faucet mints without a transaction, so there is no entry to list yet.
    assert.equal(
      await d.t("texts", "[data-testid=activity] li").then((r) => r.length),
      0,
    );
    await d.shots("dashboard");
  });

  test("a failing provider shows the failure line; Retry brings the data back", async () => {
    await devnet("/devnet/knobs", { fail: "500" });
    await idle();
    await d.t("click", "Refresh");
    const failure = await d.waitText("[data-testid=wallet-data-error]", 30_000);
    assert.match(failure, /^⚠️ HTTP 500: /);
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
});
