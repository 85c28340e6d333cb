// A custom address in the real host: the search runs in the web view's worker on the CPU
// (WebKitGTK has no WebGPU), keeps running on another screen, is picked up again through the
// banner, and the wallet created from the found phrase has the asked-for prefix. Screenshots of
// the section in both themes (build/e2e-screenshots/).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import {
  Driver,
  createThroughCheck,
  setPassword,
  start,
} from "./lib/driver.mjs";
import { makeProfile, repoRoot, walletFile } from "./lib/webdriver.mjs";

const PREFIX = "2z";

describe("custom address", () => {
  const profile = makeProfile("vanity");
  let d;
  before(async () => {
    d = await start(profile);
    d = Object.assign(new Driver(d.host, "vanity-"), { host: d.host });
    await d.route("welcome");
    await d.t("click", "Create New Wallet");
    await createThroughCheck(d);
    await d.route("password-creation");
    await setPassword(d, "Quillory1");
    await d.route("dashboard", 30000);
  });
  after(async () => d?.host.quit());

  test("a two-character prefix found in the background becomes the new wallet", async () => {
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    await d.t("click", "+ Add Wallet");
    await d.t("click", "Create New Wallet");
    await d.route("create-wallet");
    await d.t("click", "Generate a custom address", "summary");
    await d.t("check", ".custom .check input");
    await d.t("type", "#vanity-prefix", PREFIX);
    await d.shots("create-wallet-custom");
    await d.t("click", "Find Address");
    await d.waitText(".status p");
    await d.t("click", "Continue in Background");
    await d.route("dashboard");
    const banner = await d.waitText(".banners [role=status] span");
    assert.match(banner, /^Vanity (search running|address ready)$/);
    await d.shots("banner");
    await d.host.waitFor(
      () =>
        document.querySelector(".banners [role=status] span")?.textContent ===
        "Vanity address ready",
      { timeout: 120000 },
    );
    await d.t("click", "Return to Search");
    await d.route("create-wallet");
    const address = await d.waitText(".status .address");
    assert.ok(address.startsWith(PREFIX), address);
    await d.shots("create-wallet-found");
    await d.t("click", "Use This Address");
    await d.route("seed-phrase");
    const words = await d.t("texts", "ol.words li .mono");
    assert.equal(words.length, 24);
    await d.t("click", "I've Written It Down");
    await d.route("confirm-seed");
    const n = Number(/#(\d+)/.exec(await d.t("text", "legend"))[1]);
    await d.t("click", words[n - 1], "fieldset button");
    await d.t("click", "Continue");
    await d.route("dashboard", 30000);
    const wallets = JSON.parse(readFileSync(walletFile(profile), "utf8"))
      .walletState.wallets;
    assert.equal(wallets.length, 2);
    assert.equal(wallets[1].addresses[0], address);
    // The phrase the screen showed is the one whose wallet has that address.
    const imported = execFileSync(
      join(repoRoot, "build/bin/quillory-cli"),
      ["key", "address"],
      { input: words.join(" ") },
    )
      .toString()
      .trim();
    assert.equal(imported, address);
  });
});
