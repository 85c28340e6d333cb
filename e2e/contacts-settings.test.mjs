// The address book and the settings screen in the real host against a real local provider:
// contacts kept in the account are added, found by search and deleted, and a malformed address
// is refused; the auto-lock choice and the theme survive a restart; a changed password is the
// only one that unlocks; the recovery phrase shows after the password; "Clear All Data" leaves
// a first-start app and an empty wallet file. Screenshots of both screens in both themes
// (build/e2e-screenshots/prefs-*).
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { startDevnet } from "./lib/devnet.mjs";
import {
  KEY_DERIVATION_LIMIT,
  createWalletToHome,
  start,
} from "./lib/driver.mjs";
import { Key, makeProfile, walletFile } from "./lib/webdriver.mjs";

const PASSWORD = "Quillory1";
const NEW_PASSWORD = "Quillory2 new";
const ALICE = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const BOB = "nc1" + "abcdefghij".repeat(3);
const ESCAPE = "\uE00C";

describe("address book and settings", () => {
  const profile = makeProfile("prefs");
  const dataDir = mkdtempSync(join(tmpdir(), "quillory-e2e-devnet-"));
  let provider;
  let d;
  let words;
  before(async () => {
    ({ child: provider } = await startDevnet(dataDir));
    d = await start(profile);
    d.prefix = "prefs-";
  });
  after(async () => {
    await d?.host.quit();
    provider?.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  });

  const contactNames = () => d.t("texts", "ul[aria-label=Contacts] .name");
  /** Waits until the list shows exactly `names` and no load is running. */
  const listShows = (names) =>
    d.host.waitFor(
      (expected) =>
        !document.querySelector("#contacts-status")?.textContent.trim() &&
        JSON.stringify(
          [...document.querySelectorAll("ul[aria-label=Contacts] .name")].map(
            (e) => e.textContent.trim(),
          ),
        ) === expected,
      { args: [JSON.stringify(names)], timeout: 30_000 },
    );
  const dialogError = (id) => d.waitText(`#${id}-error`);

  async function addContact(name, address) {
    await d.t("click", "+ Add Contact");
    await d.t("type", "#contact-name", name);
    await d.t("type", "#contact-address", address);
    await d.t("click", "Add Contact");
  }

  async function unlock(password) {
    await d.route("lock-screen");
    await d.t("type", "#unlock-password", password);
    await d.t("click", "Unlock");
  }

  test("a new wallet opens an empty address book", async () => {
    ({ words } = await createWalletToHome(d, profile, PASSWORD));
    await d.t("click", "Contacts");
    await d.route("address-book");
    await d.waitText(".empty .lead");
    await listShows([]);
    assert.equal(await d.t("text", ".empty .lead"), "No contacts yet");
    assert.equal(await d.t("text", "[role=alert]"), null, "no load failure");
  });

  test("the add form refuses a blank name and a malformed address, and keeps what was typed", async () => {
    await addContact("", ALICE);
    assert.equal(
      await dialogError("contact-name"),
      "Please enter a contact name",
    );
    await d.t("type", "#contact-name", "Alice");
    await d.t("type", "#contact-address", ALICE.slice(0, 29));
    await d.t("click", "Add Contact");
    assert.equal(
      await dialogError("contact-address"),
      "Invalid Nockchain address. Must be a Base58-encoded address.",
    );
    await d.t("type", "#contact-address", "nc1-not-an-address");
    await d.t("click", "Add Contact");
    assert.equal(
      await dialogError("contact-address"),
      "Invalid Nockchain address. Must be a Base58-encoded address.",
    );
    await d.shots("address-book-add-invalid");
    assert.equal(
      await d.host.execute(() => document.querySelector("#contact-name").value),
      "Alice",
    );
    await d.t("click", "Cancel", "[role=dialog] button");
    await listShows([]);
  });

  test("by keyboard: the add dialog takes the focus, keeps it, and Escape gives it back", async () => {
    const focused = () =>
      d.host.execute(
        () =>
          document.activeElement?.id ||
          document.activeElement?.textContent.trim(),
      );
    await d.host.execute(() =>
      [...document.querySelectorAll("button")]
        .find((b) => b.textContent.trim() === "+ Add Contact")
        .focus(),
    );
    await d.host.keys(Key.enter);
    await d.waitText("[role=dialog] h2");
    assert.equal(await focused(), "contact-name");
    // Tab past the last control comes back to the first.
    await d.host.keys(Key.tab, Key.tab, Key.tab, Key.tab);
    assert.equal(await focused(), "contact-name");
    await d.host.keys(ESCAPE);
    await d.host.waitFor(() => !document.querySelector("[role=dialog]"));
    assert.equal(await focused(), "+ Add Contact");
  });

  test("contacts are saved to the account, found by search and deleted after the confirmation", async () => {
    await addContact("Alice", ` ${ALICE} `);
    await listShows(["Alice"]);
    await addContact("Bob", BOB);
    await listShows(["Alice", "Bob"]);
    assert.deepEqual(await d.t("texts", "ul[aria-label=Contacts] .mono"), [
      "9phXGA...56Jt",
      "nc1abc...ghij",
    ]);
    await d.shots("address-book");

    await d.t("type", "#contact-search", "ALI");
    assert.deepEqual(await contactNames(), ["Alice"]);
    await d.t("type", "#contact-search", "ghij");
    assert.deepEqual(await contactNames(), ["Bob"]);
    await d.t("type", "#contact-search", "nobody");
    assert.deepEqual(await d.t("texts", ".empty p"), [
      "No contacts found",
      "Try a different search",
    ]);
    await d.t("type", "#contact-search", "");

    const bob = await d.host.execute(() =>
      [...document.querySelectorAll("ul[aria-label=Contacts] li")]
        .find((li) => li.textContent.includes("Bob"))
        .querySelector("button[aria-label='Delete contact']")
        .click(),
    );
    assert.equal(bob, null);
    await d.waitText("[role=alertdialog]");
    await d.shots("address-book-delete");
    await d.t("click", "Delete Contact");
    await listShows(["Alice"]);

    // The account keeps the list: it comes back after leaving and opening the screen again.
    await d.t("click", "Overview");
    await d.route("dashboard");
    await d.t("click", "Contacts");
    await d.route("address-book");
    await listShows(["Alice"]);
  });

  test("the auto-lock choice and the theme are kept across a restart", async () => {
    await d.t("click", "Settings");
    await d.route("settings");
    await d.shots("settings");
    await d.t("select", "#auto-lock", "15");
    await d.t("click", "", "button[aria-label='Toggle dark mode']");
    assert.equal(
      await d.host.execute(() => document.documentElement.dataset.theme),
      "light",
    );
    await d.host.quit();
    d = await start(profile);
    d.prefix = "prefs-";
    assert.equal(
      await d.host.execute(() => document.documentElement.dataset.theme),
      "light",
    );
    await unlock(PASSWORD);
    await d.route("dashboard", KEY_DERIVATION_LIMIT);
    await d.t("click", "Settings");
    await d.route("settings");
    assert.equal(
      await d.host.execute(() => document.querySelector("#auto-lock").value),
      "15",
    );
    assert.equal(
      await d.t("text", "button[aria-label='Toggle dark mode']"),
      "",
    );
    assert.equal(
      await d.host.execute(() =>
        document
          .querySelector("button[aria-label='Toggle dark mode']")
          .getAttribute("aria-checked"),
      ),
      "false",
    );
    // Back to dark for the rest of the run's screenshots.
    await d.t("click", "", "button[aria-label='Toggle dark mode']");
  });

  test("Node Connection shows the provider and its live state", async () => {
    const row = await d.host.waitFor(
      () => {
        const value = document.querySelector(".connection")?.textContent.trim();
        return value === "Connected" ? value : null;
      },
      { timeout: 30_000 },
    );
    assert.equal(row, "Connected");
    const shown = await d.host.execute(() => document.body.innerText);
    assert.match(shown, /http:\/\/127\.0\.0\.1:27100/);
  });

  test("after Change Password only the new password unlocks", async () => {
    await d.t("click", "Change →");
    await d.t("type", "#current-password", "not the password");
    await d.t("type", "#new-password", NEW_PASSWORD);
    await d.t("type", "#confirm-new-password", NEW_PASSWORD);
    await d.t("click", "Change Password", "[role=dialog] button");
    assert.equal(
      await d.waitText("#current-password-error", KEY_DERIVATION_LIMIT),
      "Incorrect password",
    );
    await d.t("type", "#current-password", PASSWORD);
    await d.t("type", "#new-password", NEW_PASSWORD);
    await d.t("type", "#confirm-new-password", NEW_PASSWORD);
    await d.shots("settings-change-password");
    await d.t("click", "Change Password", "[role=dialog] button");
    await d.host.waitFor(() => !document.querySelector("[role=dialog]"), {
      timeout: KEY_DERIVATION_LIMIT,
    });
    await d.t("click", "Lock →");
    await unlock(PASSWORD);
    assert.equal(
      await d.waitText("[role=alert]", KEY_DERIVATION_LIMIT),
      "Incorrect password",
    );
    await d.t("type", "#unlock-password", NEW_PASSWORD);
    await d.t("click", "Unlock");
    await d.route("dashboard", KEY_DERIVATION_LIMIT);
  });

  test("Show Seed Phrase shows the wallet's words only after the password", async () => {
    await d.t("click", "Settings");
    await d.route("settings");
    await d.t("click", "View →");
    await d.t("type", "#phrase-password", PASSWORD);
    await d.t("click", "Show Phrase");
    assert.equal(
      await d.waitText("#phrase-password-error", KEY_DERIVATION_LIMIT),
      "Incorrect password",
    );
    assert.deepEqual(await d.t("texts", "ol.phrase li"), []);
    await d.t("type", "#phrase-password", NEW_PASSWORD);
    await d.t("click", "Show Phrase");
    await d.host.waitFor(() => document.querySelector("ol.phrase"), {
      timeout: KEY_DERIVATION_LIMIT,
    });
    const shown = await d.host.execute(() =>
      [...document.querySelectorAll("ol.phrase li")].map((li) =>
        li.lastChild.textContent.trim(),
      ),
    );
    assert.deepEqual(shown, words);
    await d.shots("settings-seed-phrase");
    await d.t("click", "Hide");
    assert.equal(await d.t("text", "ol.phrase"), null);
  });

  test("Clear All Data leaves a first-start app and an empty wallet file", async () => {
    await d.t("click", "Clear All Data");
    await d.waitText("[role=alertdialog]");
    assert.match(
      await d.t("text", "[role=alertdialog]"),
      /This will delete ALL wallet data\. Are you sure\?/,
    );
    await d.shots("settings-clear");
    await d.t("click", "Clear All Data", "[role=alertdialog] button");
    // The page starts afresh: the helpers are gone with the old page.
    await d.host.waitFor(() => !window.__t, { timeout: 30_000 });
    await d.helpers();
    await d.route("welcome");
    assert.equal(readFileSync(walletFile(profile), "utf8"), "{}");
    const local = await d.host.execute(() => ({ ...localStorage }));
    assert.deepEqual(local, { theme: "dark" });
    const status = await d.t("vault", { type: "vault:status" });
    assert.deepEqual(status.data, { exists: false, unlocked: false });
  });
});
