// Payments in the real host against a real local provider: a wallet created in the app and
// funded by the faucet pays two recipients in one transaction through the send screen and the
// password dialog; the payment shows first on home with its submission label, is mined, leaves
// pending, and the recipients' notes are read back from the provider. A relay answering 502
// with HTML leaves the payment pending with the unavailable text and one attempt on the details
// screen, and "Resubmit" after the password sends it. "Send All" then empties the wallet down to
// the fee. Screenshots of the send screen, the dialog and the details screen in both themes
// (build/e2e-screenshots/payments-*).
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { createWalletToHome, start } from "./lib/driver.mjs";
import { devnet, PROVIDER, startDevnet } from "./lib/devnet.mjs";
import { makeProfile } from "./lib/webdriver.mjs";

const NOCK = 65536;
const PASSWORD = "Quillory1";
// Two addresses of published test phrases: they only receive here.
const PAYEE_A = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const PAYEE_B = "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";
const UNAVAILABLE =
  "Transaction service unavailable (HTTP 502). Check Activity before retrying.";

/** The assets of an address's unspent notes, as the provider holds them. */
async function heldBy(address) {
  const notes = await (
    await fetch(`${PROVIDER}/devnet/notes/${address}`)
  ).json();
  return notes.reduce((sum, note) => sum + note.assets, 0);
}

describe("paying from the send screen", () => {
  const profile = makeProfile("payments");
  const dataDir = mkdtempSync(join(tmpdir(), "quillory-e2e-devnet-"));
  let provider;
  let d;
  let own;
  before(async () => {
    provider = (await startDevnet(dataDir)).child;
    d = await start(profile);
    d.prefix = "payments-";
  });
  after(async () => {
    await d?.host.quit();
    provider?.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  });

  const text = (selector) => d.t("text", selector);
  const waitFor = (predicate, args = [], timeout = 30_000) =>
    d.host.waitFor(predicate, { args, timeout });
  const balance = () => text("[data-testid=balance]");
  const waitBalance = (expected) =>
    waitFor(
      (want) =>
        document.querySelector("[data-testid=balance]")?.textContent.trim() ===
        want,
      [expected],
      60_000,
    );
  /** The fee line once a preview answered (neither "Calculating…" nor "—"). */
  const previewedFee = () =>
    waitFor(
      () => {
        const fee = document
          .querySelector("[data-testid=network-fee] .figure")
          ?.textContent.trim();
        const failed = document.querySelector("[data-testid=preview-error]");
        if (failed) return `failed: ${failed.textContent.trim()}`;
        return fee && /(nicks?|NOCK)/.test(fee) ? fee : null;
      },
      [],
      60_000,
    );

  async function openSend() {
    await d.t("click", "Send");
    await d.route("send");
    await d.host.waitFor(
      () =>
        !/Available: 0\.00000000 NOCK/.test(
          document.querySelector("[data-testid=available]")?.textContent ?? "",
        ),
      { timeout: 30_000 },
    );
  }

  async function confirmWithPassword(password = PASSWORD) {
    await d.t("type", "#confirm-payment-password", password);
    await d.t("click", "Confirm and Send");
  }

  /** The first activity row of home, once it is the pending one with a submission label. */
  const pendingRow = () =>
    waitFor(() => {
      const row = document.querySelector("[data-testid=activity] li");
      const label = row?.querySelector(".what .small")?.textContent.trim();
      return row && /^(Submitted|Accepted|In mempool|Pending)$/.test(label)
        ? row.textContent.replace(/\s+/g, " ").trim()
        : null;
    });

  /** Blocks are made until the poller has dropped every pending row. */
  async function mineUntilConfirmed() {
    await devnet("/devnet/mine", { count: 1 });
    await waitFor(
      () =>
        [...document.querySelectorAll("[data-testid=activity] li .what .small")]
          .map((e) => e.textContent.trim())
          .every(
            (label) =>
              !/^(Submitted|Accepted|In mempool|Pending|Submitting|Failed\?)$/.test(
                label,
              ),
          ),
      [],
      60_000,
    );
  }

  test("a funded wallet pays two recipients in one transaction", async () => {
    ({ address: own } = await createWalletToHome(d, profile, PASSWORD));
    // The devnet's chain is below the fee rules' activation height, where every word costs
    // double: a payment's fee is tens of NOCK.
    await devnet("/devnet/faucet", { address: own, amount: 1000 * NOCK });
    await devnet("/devnet/mine", { count: 1 });
    await waitFor(
      () => {
        const refresh = [...document.querySelectorAll("button")].find(
          (b) => b.textContent.trim() === "Refresh",
        );
        if (refresh && !refresh.disabled) refresh.click();
        return (
          document
            .querySelector("[data-testid=balance]")
            ?.textContent.trim() === "1,000.00 NOCK"
        );
      },
      [],
      60_000,
    );

    // The second payee is a contact, picked from the address book for its row.
    await d.t("click", "Contacts");
    await d.route("address-book");
    await d.t("click", "+ Add Contact");
    await d.t("type", "#contact-name", "Payee B");
    await d.t("type", "#contact-address", PAYEE_B);
    await d.t("click", "Add Contact");
    await d.waitText("ul[aria-label=Contacts] .name");

    await openSend();
    assert.equal(
      await text("[data-testid=available]"),
      "Available: 1,000.00000000 NOCK",
    );
    await d.t("type", "#recipient-address-0", PAYEE_A);
    await d.t("type", "#recipient-amount-0", "1,5"); // the comma goes while typing
    assert.equal(
      await d.host.execute(
        () => document.querySelector("#recipient-amount-0").value,
      ),
      "15",
    );
    await d.t("type", "#recipient-amount-0", "1.5");
    await d.t("click", "Add Recipient");
    // Two rows: "Send All" is gone until the second row is removed.
    const sendAllShown = () =>
      d.host.execute(() =>
        [...document.querySelectorAll("button")].some(
          (b) => b.textContent.trim() === "Send All",
        ),
      );
    assert.equal(await sendAllShown(), false);
    await d.host.execute(() =>
      document
        .querySelector(
          'button[aria-label="Choose recipient #2 from the address book"]',
        )
        .click(),
    );
    await d.route("address-book");
    // The contacts are read after the screen shows; click once the entry is there.
    await waitFor(
      (address) => {
        const entry = document.querySelector(
          `button[aria-label="Payee B, ${address}"]`,
        );
        entry?.click();
        return Boolean(entry);
      },
      [PAYEE_B],
    );
    await d.route("send");
    // The first row comes back as it was; the chosen address fills the second.
    assert.deepEqual(
      await d.host.execute(() =>
        [
          "#recipient-address-0",
          "#recipient-amount-0",
          "#recipient-address-1",
        ].map((field) => document.querySelector(field)?.value),
      ),
      [PAYEE_A, "1.5", PAYEE_B],
    );
    await d.t("type", "#recipient-amount-1", "2");
    const fee = await previewedFee();
    assert.doesNotMatch(fee, /^failed/);
    const summary = await d.t("texts", "[data-testid=summary] .line");
    assert.match(summary[0], /^Recipient #1\s+1\.50 NOCK\s+~0\.750 USD$/);
    assert.match(summary[1], /^Recipient #2\s+2\.00 NOCK\s+~1\.00 USD$/);
    assert.match(summary[2], /^Net sent\s+3\.50 NOCK/);
    await d.shots("send");

    await d.t("click", "Send Transaction");
    await d.waitText("[data-testid=confirm-payment]");
    await d.shots("confirm");
    await confirmWithPassword("not the password");
    await waitFor(
      () =>
        document
          .querySelector("#confirm-payment-password-error")
          ?.textContent.trim() === "Incorrect wallet password",
      [],
      // The password check runs the vault's key derivation at its full cost.
      120_000,
    );
    assert.equal(
      await d.host.execute(
        () => document.querySelector("#confirm-payment-password").value,
      ),
      "",
      "the field is cleared after every attempt",
    );
    await confirmWithPassword();
    await d.route("dashboard", 120_000);

    const row = await pendingRow();
    assert.match(row, /^To: 9phXGA\.\.\.56Jt /);
    // The poller may already have seen it in the mempool, which that label then shows.
    assert.match(row, /(Submitted|Accepted|In mempool)/);
    assert.match(row, /−[\d,]+\.\d\d NOCK/);
    assert.match(await text(".balance-card"), /[\d,]+\.\d\d pending/);

    await mineUntilConfirmed();
    assert.equal(await heldBy(PAYEE_A), 1.5 * NOCK);
    assert.equal(await heldBy(PAYEE_B), 2 * NOCK);
    const left = await heldBy(own);
    assert.ok(left < 996.5 * NOCK && left > 0, String(left));
    await waitBalance(
      (left / NOCK).toLocaleString("en-US", {
        minimumFractionDigits: 2,
        maximumFractionDigits: 2,
      }) + " NOCK",
    );
  });

  test("a relay failure shows on the details screen and Resubmit sends the payment", async () => {
    await openSend();
    await d.t("type", "#recipient-address-0", PAYEE_B);
    await d.t("type", "#recipient-amount-0", "1");
    await previewedFee();
    await devnet("/devnet/knobs", {
      fail: "502",
      count: 1,
      failPath: "/nockchain.public.v2.",
    });
    await d.t("click", "Send Transaction");
    await confirmWithPassword();
    assert.equal(
      await d.waitText("[data-testid=send-error]", 180_000),
      UNAVAILABLE,
    );
    assert.equal(await d.t("route"), "send", "a failure never navigates away");

    await d.t("click", "Cancel");
    await d.route("dashboard");
    await pendingRow();
    await d.host.execute(() =>
      document.querySelector("[data-testid=activity] li button").click(),
    );
    await d.route("transaction-details");
    const line = await d.waitText("[data-testid=submission-line]");
    assert.match(line, /^Submission: \S+ • Attempts: 1\s+• /);
    assert.equal(await text("[data-testid=last-error]"), `• ${UNAVAILABLE}`);
    await d.shots("details-failed");

    await d.t("click", "Resubmit");
    await d.waitText("[data-testid=confirm-payment]");
    await confirmWithPassword();
    await waitFor(
      () => {
        const line = document.querySelector("[data-testid=submission-line]");
        return (
          line &&
          /Attempts: 2/.test(line.textContent) &&
          !document.querySelector("[data-testid=last-error]")
        );
      },
      [],
      180_000,
    );
    assert.match(
      await text("[data-testid=submission-line]"),
      /^Submission: (Submitted|Accepted) • Attempts: 2$/,
    );
    await d.shots("details");

    await d.host.execute(() =>
      [...document.querySelectorAll("button")]
        .find((b) => b.textContent.trim().endsWith("Back"))
        .click(),
    );
    await d.route("dashboard");
    await mineUntilConfirmed();
    assert.equal(await heldBy(PAYEE_B), 3 * NOCK);
  });

  test("Send All empties the wallet down to the fee", async () => {
    const before = await heldBy(own);
    const payeeBefore = await heldBy(PAYEE_A);
    await openSend();
    await d.t("click", "Send All");
    assert.equal(
      await d.waitText("[data-testid=send-error]"),
      "Enter a recipient address before choosing Max",
    );
    await d.t("type", "#recipient-address-0", PAYEE_A);
    await d.t("click", "Send All");
    const amount = await waitFor(
      () => document.querySelector("#recipient-amount-0").value || null,
    );
    await previewedFee();
    await d.shots("send-all");
    await d.t("click", "Send Transaction");
    await confirmWithPassword();
    await d.route("dashboard", 120_000);
    await mineUntilConfirmed();
    const paid = (await heldBy(PAYEE_A)) - payeeBefore;
    assert.equal(await heldBy(own), 0);
    assert.ok(paid > 0 && paid < before, `${paid} of ${before}`);
    // The amount field held exactly the nicks that arrived.
    const [whole, decimals = ""] = amount.split(".");
    const exact =
      BigInt(whole) * 65536n +
      (BigInt(decimals.padEnd(16, "0")) * 65536n) / 10n ** 16n;
    assert.equal(Number(exact), paid);
    await waitBalance("0.00 NOCK");
    assert.equal(await balance(), "0.00 NOCK");
  });
});
