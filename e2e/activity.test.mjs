// The history and receive screens in the real host against a real local provider: a wallet
// created in the app and funded through the faucet shows its coinbase card in the history,
// found by search and by kind, exported as a CSV file through the save dialog; the receive
// screen's QR code, read back from the pixels the page shows, is the wallet's address.
// Screenshots of both screens in both themes (build/e2e-screenshots/activity-*).
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { devnet, startDevnet } from "./lib/devnet.mjs";
import { createWalletToHome, start } from "./lib/driver.mjs";
import { Key, makeProfile, repoRoot, walletFile } from "./lib/webdriver.mjs";

const jsQR = createRequire(join(repoRoot, "ui/package.json"))("jsqr");

const NOCK = 65536;
const PASSWORD = "Quillory1";

describe("history and receive with a funded wallet", () => {
  const profile = makeProfile("activity");
  const dataDir = mkdtempSync(join(tmpdir(), "quillory-e2e-devnet-"));
  const answer = join(profile.base, "save-answer");
  let provider;
  let d;
  let address;
  before(async () => {
    provider = await startDevnet(dataDir);
    writeFileSync(answer, "cancel\n");
    d = await start(profile, {
      extraEnv: { QUILLORY_AUTOMATION_SAVE_ANSWER: answer },
    });
    d.prefix = "activity-";
  });
  after(async () => {
    await d?.host.quit();
    provider?.child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  });

  const cards = () => d.t("texts", "[data-testid=history] li");
  const count = () => d.t("text", "[data-testid=history-count]");
  /** Clicks the sidebar's entry for a screen. */
  const open = (label) => d.t("click", label, "nav button");

  test("the faucet's coinbase shows as a card with its amount, estimate and block", async () => {
    ({ address } = await createWalletToHome(d, profile, PASSWORD));

    await open("Activity");
    await d.route("history");
    await d.host.waitFor(
      () => document.querySelector("[data-testid=history-empty]")?.textContent,
      { timeout: 30_000 },
    );
    assert.match(
      await d.t("text", "[data-testid=history-empty]"),
      /^No transactions yet\s+Your transaction history will appear here$/,
    );
    await d.shots("history-empty");

    await devnet("/devnet/faucet", { address, amount: 3 * NOCK });
    await devnet("/devnet/mine", { count: 1 });
    await d.host.waitFor(
      () =>
        [...document.querySelectorAll("button")].find(
          (b) => b.textContent.trim() === "Refresh",
        )?.disabled === false,
      { timeout: 30_000 },
    );
    await d.t("click", "Refresh");
    await d.host.waitFor(
      () => document.querySelectorAll("[data-testid=history] li").length > 0,
      { timeout: 30_000 },
    );
    const [card, ...rest] = await cards();
    assert.deepEqual(rest, []);
    assert.match(
      card,
      /^Coinbase Reward\s*\+3\.00 NOCK\s*just now\s*~1\.50 USD/,
    );
    assert.match(card, /Block: \d+$/);
    // A coinbase has no counterparty line and no fee.
    assert.doesNotMatch(card, /From:|Fee:/);
    assert.equal(await count(), "Showing 1 transactions");
    await d.shots("history");
  });

  test("search by address, id or amount and the kind filter narrow the list", async () => {
    const state = JSON.parse(readFileSync(walletFile(profile), "utf8"));
    const txId = state.walletState.wallets[0].transactions[0].txId;
    // Typed as a user types: through the keyboard, into the labelled field.
    await d.host.sendKeys("#history-search", "no such thing");
    await d.waitText("[data-testid=history-no-match]");
    assert.equal(await count(), "Showing 0 transactions");
    await d.shots("history-no-match");
    await d.t("click", "Clear search");
    for (const query of [txId.slice(3, 12).toLowerCase(), "3.00", address]) {
      await d.t("type", "#history-search", query);
      assert.equal(await count(), "Showing 1 transactions", query);
    }
    await d.t("type", "#history-search", "");

    await d.t("click", "Sent", "label");
    await d.waitText("[data-testid=history-no-match]");
    await d.t("click", "Coinbase", "label");
    assert.equal((await cards()).length, 1);
    await d.t("click", "All", "label");
    assert.equal(
      await d.host.execute(
        () =>
          document.querySelector("input[name=history-filter]:checked").value,
      ),
      "all",
    );
  });

  test("Export History saves a CSV file with the card's row through the save dialog", async () => {
    const target = join(profile.base, "history.csv");
    writeFileSync(answer, `${target}\n`);
    await d.t("click", "Export History");
    assert.equal(await d.waitText("[data-testid=export-outcome]"), "Saved");
    const state = JSON.parse(readFileSync(walletFile(profile), "utf8"));
    const entry = state.walletState.wallets[0].transactions[0];
    const lines = readFileSync(target, "utf8").split("\r\n");
    assert.equal(lines.length, 3, JSON.stringify(lines));
    assert.equal(
      lines[0],
      '"Date","Type","Status","Direction","Amount (NOCK)","Amount (nicks)","Fee (NOCK)","Fee (nicks)","From","To","Transaction ID","Block","Note"',
    );
    const cells = [
      new Date(entry.timestamp).toISOString(),
      "Coinbase Reward",
      "Confirmed",
      "in",
      "3",
      String(3 * NOCK),
      "0",
      "0",
      entry.from ?? "",
      address,
      entry.txId,
      entry.blockHeight ? String(entry.blockHeight) : "",
      "",
    ];
    assert.equal(lines[1], cells.map((c) => `"${c}"`).join(","));
    assert.equal(lines[2], "");
  });

  test("a card opens the transaction details", async () => {
    await d.t("click", "Coinbase Reward", "[data-testid=history] .name");
    await d.route("transaction-details");
    await open("Activity");
    await d.route("history");
  });

  test("the receive screen's QR code decodes to the wallet's address", async () => {
    await open("Receive");
    await d.route("receive");
    assert.equal(await d.t("text", "[data-testid=receive-address]"), address);
    const pixels = await d.host.waitFor(
      () => {
        const img = document.querySelector("img[data-testid=receive-qr]");
        if (!img?.complete || img.naturalWidth === 0) return null;
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        const context = canvas.getContext("2d");
        context.drawImage(img, 0, 0);
        const { data, width, height } = context.getImageData(
          0,
          0,
          canvas.width,
          canvas.height,
        );
        return { width, height, data: Array.from(data) };
      },
      { timeout: 15_000 },
    );
    assert.equal(pixels.width, 200);
    const code = jsQR(
      Uint8ClampedArray.from(pixels.data),
      pixels.width,
      pixels.height,
    );
    assert.ok(code, "a QR code is found in the picture");
    assert.equal(code.data, address);

    // The buttons are reached from the keyboard in reading order, and Enter copies.
    await d.host.execute(() =>
      document.querySelector("a[href*='/address/']").focus(),
    );
    const focused = () =>
      d.host.execute(() => document.activeElement.textContent.trim());
    await d.host.keys(Key.tab);
    assert.equal(await focused(), "Copy Address");
    await d.host.keys(Key.tab);
    assert.equal(await focused(), "Share Address");
    await d.host.keys([Key.shift, Key.tab]);
    await d.host.keys(Key.enter);
    // Copy Address says so on the button and beneath it, then both return.
    assert.equal(
      await d.waitText("[data-testid=receive-copied]"),
      "Address copied",
    );
    assert.equal(await focused(), "Copied!");
    await d.shots("receive");
    await d.host.waitFor(
      () =>
        !document
          .querySelector("[data-testid=receive-copied]")
          .textContent.trim(),
      { timeout: 5_000 },
    );
    assert.equal(await focused(), "Copy Address");
  });
});
