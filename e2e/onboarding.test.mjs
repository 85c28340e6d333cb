// Onboarding, locking and wallet management in the real host, with screenshots of every
// onboarding screen in both themes (build/e2e-screenshots/).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import {
  KEY_DERIVATION_LIMIT,
  createThroughCheck,
  setPassword,
  start,
} from "./lib/driver.mjs";
import { Key, makeProfile, repoRoot, walletFile } from "./lib/webdriver.mjs";

const PASSWORD = "Quillory1";

/** A keys.export file in the chain's layout, jammed by our own CLI: one seed entry per phrase. */
function writeKeysExport(profile, phrases) {
  const cord = (text) =>
    "0x" + Buffer.from(text, "utf8").reverse().toString("hex");
  const entries = phrases
    .map((p) => `[[%keys ~] [%seed ${cord(p)}]]`)
    .join(" ");
  const base64 = execFileSync(
    join(repoRoot, "build/bin/quillory-cli"),
    ["noun", "jam", "-"],
    {
      input: `[${entries} ~]`,
    },
  )
    .toString()
    .trim();
  const path = join(profile.base, "keys.export");
  writeFileSync(path, Buffer.from(base64, "base64"));
  return path;
}

function stored(profile) {
  const file = walletFile(profile);
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {};
}

describe("create flow, second wallet, restart and lock screen", () => {
  const profile = makeProfile("onboarding-create");
  let d;
  before(async () => {
    d = await start(profile);
  });
  after(async () => d?.host.quit());

  test("a fresh install shows welcome and stores the dark theme", async () => {
    await d.route("welcome");
    assert.equal(
      await d.host.execute(() => localStorage.getItem("theme")),
      "dark",
    );
    await d.shots("welcome");
  });

  test("create with the default name; a 7-character password creates nothing; 8 characters finish", async () => {
    await d.t("click", "Create New Wallet");
    await d.route("create-wallet");
    assert.equal(
      await d.host.execute(() => document.querySelector("#wallet-name").value),
      "My Wallet",
    );
    await createThroughCheck(d, { shots: true });
    await d.route("password-creation");
    assert.equal(await d.t("text", ".steps"), "Step 3 of 3");
    await d.t("type", "#password", "Short1!");
    await d.t("blur", "#password");
    assert.equal(
      await d.t("text", "#password-error"),
      "Password must be at least 8 characters",
    );
    await d.t("type", "#password-confirm", "Short1!");
    await d.t("check", ".agree input");
    await d.t("click", "Finish Setup");
    await d.shots("password-creation-errors");
    assert.equal(await d.t("route"), "password-creation");
    assert.equal(stored(profile).morvex_vault_v1, undefined);

    await setPassword(d, "abcdefgh", "password-creation");
    await d.route("wallet-created");
    await d.waitText(".success h1");
    await d.shots("wallet-created");
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet",
    );
    const state = stored(profile).walletState;
    assert.deepEqual(
      state.wallets.map((w) => w.name),
      ["My Wallet"],
    );
    assert.doesNotMatch(JSON.stringify(state), /seedPhrase|privateKey/);
    const listed = await d.t("vault", { type: "vault:getWallets" });
    assert.deepEqual(
      listed.data.wallets.map((w) => w.nickname),
      ["My Wallet"],
    );
    await d.host.screenshot("dashboard-dark");
  });

  test("a second wallet from wallet management skips the password and is named My Wallet 2", async () => {
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    await d.shots("wallet-management");
    await d.t("click", "+ Add Wallet");
    await d.shots("wallet-management-add");
    await d.t("click", "Create New Wallet");
    await d.route("create-wallet");
    assert.equal(
      await d.host.execute(() => document.querySelector("#wallet-name").value),
      "My Wallet 2",
    );
    await d.t("type", "#wallet-name", "My Wallet");
    assert.equal(await d.t("enabled", "Generate Wallet"), false);
    await d.t("type", "#wallet-name", "My Wallet 2");
    await createThroughCheck(d);
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet 2",
    );
    const names = stored(profile).walletState.wallets.map((w) => w.name);
    assert.deepEqual(names, ["My Wallet", "My Wallet 2"]);
  });

  test("after a restart: lock screen, wrong password, then the previously active wallet", async () => {
    await d.host.quit();
    d = await start(profile);
    await d.route("lock-screen");
    await d.shots("lock-screen");
    await d.t("type", "#unlock-password", "wrong password");
    await d.t("click", "Unlock");
    assert.equal(await d.waitText("[role=alert]"), "Incorrect password");
    await d.t("type", "#unlock-password", "abcdefgh");
    await d.t("click", "Unlock");
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet 2",
    );
  });

  test("the lock button locks the vault and opens the lock screen", async () => {
    await d.t("click", "Lock wallet");
    await d.route("lock-screen");
    const status = await d.t("vault", { type: "vault:status" });
    assert.deepEqual(status.data, { exists: true, unlocked: false });
  });

  test("with a one-minute timeout the wallet locks itself 60 to 90 seconds after the last input", async () => {
    await d.host.execute(() =>
      localStorage.setItem("settings", JSON.stringify({ autoLockTimeout: 1 })),
    );
    await d.host.quit();
    d = await start(profile);
    await d.route("lock-screen");
    await d.t("type", "#unlock-password", "abcdefgh");
    await d.t("click", "Unlock");
    await d.route("dashboard");
    const unlockedAt = Date.now();
    await d.route("lock-screen", 100_000);
    const seconds = (Date.now() - unlockedAt) / 1000;
    assert.ok(seconds > 60 && seconds < 92, `locked after ${seconds} s`);
    const status = await d.t("vault", { type: "vault:status" });
    assert.deepEqual(status.data, { exists: true, unlocked: false });
  });
});

describe("import flows", () => {
  const profile = makeProfile("onboarding-import");
  let d;
  before(async () => {
    d = await start(profile);
  });
  after(async () => d?.host.quit());

  test("12 words are refused before the vault; a bad checksum fails with the vault's message; a phrase imports", async () => {
    await d.route("welcome");
    await d.t("click", "Import Wallet");
    await d.route("import-wallet");
    await d.shots("import-wallet");
    const generated = await d.t("vault", { type: "vault:generateKey" });
    const words = generated.data.mnemonic;
    await d.t("type", "#import-key", words.slice(0, 12).join(" "));
    await d.t("click", "Import Wallet");
    assert.equal(
      await d.t("text", "[role=alert]"),
      "Enter exactly 24 recovery words.",
    );
    const swapped = [
      ...words.slice(0, 23),
      words[23] === "zoo" ? "zone" : "zoo",
    ];
    await d.t("type", "#import-key", swapped.join(" "));
    await d.t("click", "Import Wallet");
    assert.match(await d.waitText("[role=alert]"), /^invalid seed phrase: /);
    await d.shots("import-wallet-error");

    await d.t("type", "#import-key", words.join(" "));
    await d.t("click", "Import Wallet");
    await d.route("password-creation-import");
    assert.equal(await d.t("text", ".steps"), "Step 2 of 2");
    await setPassword(d, PASSWORD, "password-creation-import");
    await d.route("wallet-imported");
    await d.waitText(".success h1");
    await d.shots("wallet-imported");
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet",
    );
  });

  test("a zprv imports as an additional wallet straight to the dashboard", async () => {
    const other = await d.t("vault", { type: "vault:generateKey" });
    const phrase = other.data.mnemonic.join(" ");
    await d.t("vault", {
      type: "vault:importWallet",
      nickname: "Scratch",
      key: phrase,
    });
    const exported = await d.t("vault", {
      type: "vault:exportWallet",
      nickname: "Scratch",
    });
    const zprv = exported.data.wallet.extendedPrivateKey;
    assert.match(zprv, /^zprv/);
    await d.t("vault", { type: "vault:deleteWallet", nickname: "Scratch" });

    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    await d.t("click", "+ Add Wallet");
    await d.t("click", "Import Wallet");
    await d.route("import-wallet");
    await d.t("select", "#import-method", "zprv");
    await d.t("type", "#import-name", "Cold");
    await d.t("type", "#import-key", zprv);
    await d.t("click", "Import Wallet");
    await d.route("dashboard");
    assert.equal(await d.t("text", "[data-testid=active-wallet-name]"), "Cold");
    const names = stored(profile).walletState.wallets.map((w) => w.name);
    assert.deepEqual(names, ["My Wallet", "Cold"]);
  });

  test("importing a phrase the vault holds shows the vault's reason and keeps the phrase", async () => {
    const exported = await d.t("vault", {
      type: "vault:exportWallet",
      nickname: "My Wallet",
    });
    const phrase = exported.data.wallet.seedphrase.join(" ");
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    await d.t("click", "+ Add Wallet");
    await d.t("click", "Import Wallet");
    await d.route("import-wallet");
    await d.t("type", "#import-name", "Twice");
    await d.t("type", "#import-key", phrase);
    await d.t("click", "Import Wallet");
    assert.equal(
      await d.waitText("[role=alert]"),
      "Failed to save wallet to vault: wallet My Wallet already uses that private key",
    );
    assert.equal(
      await d.host.execute(() => document.querySelector("#import-key").value),
      phrase,
    );
    assert.deepEqual(await d.host.execute(() => window.__t.alerts), []);
    await d.shots("import-wallet-vault-refusal");
    await d.t("click", "← Back");
    await d.route("wallet-management");
  });

  test("watch-only: an empty address is refused; an address is added once", async () => {
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.t("click", "+ Add Wallet");
    await d.t("click", "Watch Address");
    await d.route("import-watch-only");
    await d.t("click", "Watch Address");
    assert.equal(
      await d.t("text", "[role=alert]"),
      "Please enter an address to watch",
    );
    await d.shots("import-watch-only");
    const address = stored(profile).walletState.wallets[0].addresses[0];
    // An address has no checksum: one more digit after a short one can still be a valid
    // address, so the too-long text is padded past the longest (55 digits) instead.
    const tooLong = address.padEnd(56, "x");
    for (const text of [tooLong, "1" + address, "not an address"]) {
      await d.t("type", "#watch-address", text);
      await d.t("click", "Watch Address");
      assert.equal(await d.waitText("#watch-error"), "Invalid address format");
      assert.equal(await d.t("route"), "import-watch-only");
    }
    await d.shots("import-watch-only-invalid");
    const other = await d.t("vault", { type: "vault:generateKey" });
    const checked = await d.t("vault", {
      type: "vault:validateKey",
      key: other.data.mnemonic.join(" "),
    });
    await d.t("type", "#watch-address", checked.data.address);
    await d.t("click", "Watch Address");
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "Watch-Only Wallet",
    );
  });
  test("wallet management renames and deletes through the vault", async () => {
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    const rows = await d.t("texts", ".card-list .name");
    assert.equal(rows[0], "Watch-Only Wallet");
    // The dialog keeps the focus while open and gives it back to the row action that opened it.
    await d.host.execute(() =>
      document.querySelector("button[aria-label='Rename Cold']").focus(),
    );
    await d.host.keys(Key.enter);
    await d.host.waitFor(() => document.querySelector("[role=dialog]"));
    for (let i = 0; i < 5; i++) {
      await d.host.keys(Key.tab);
      assert.ok(
        await d.host.execute(
          () => !!document.activeElement.closest("[role=dialog]"),
        ),
      );
    }
    await d.host.keys("\uE00C"); // Escape
    await d.host.waitFor(() => !document.querySelector("[role=dialog]"));
    assert.equal(
      await d.host.execute(() =>
        document.activeElement.getAttribute("aria-label"),
      ),
      "Rename Cold",
    );
    await d.host.execute(() => {
      const row = [...document.querySelectorAll(".card-list li")].find((li) =>
        li.textContent.includes("Cold"),
      );
      [...row.querySelectorAll("button")]
        .find((b) => b.textContent.trim() === "Rename")
        .click();
    });
    await d.t("type", "#rename-name", "My Wallet");
    assert.equal(
      await d.t("text", "#rename-name-clash"),
      "A wallet with this name already exists",
    );
    assert.equal(await d.t("enabled", "Save"), false);
    await d.t("type", "#rename-name", "Cold Storage");
    await d.shots("wallet-management-rename");
    await d.t("click", "Save");
    await d.host.waitFor(() => !document.querySelector("[role=dialog]"));
    let listed = await d.t("vault", { type: "vault:getWallets" });
    assert.deepEqual(listed.data.wallets.map((w) => w.nickname).sort(), [
      "Cold Storage",
      "My Wallet",
    ]);

    await d.host.execute(() => {
      const row = [...document.querySelectorAll(".card-list li")].find((li) =>
        li.textContent.includes("Cold Storage"),
      );
      [...row.querySelectorAll("button")]
        .find((b) => b.textContent.trim() === "Delete")
        .click();
    });
    assert.equal(await d.t("enabled", "Delete Wallet"), false);
    await d.t("type", "#delete-confirm", "cold storage");
    await d.shots("wallet-management-delete");
    await d.t("click", "Delete Wallet");
    await d.host.waitFor(() => !document.querySelector("[role=dialog]"));
    listed = await d.t("vault", { type: "vault:getWallets" });
    assert.deepEqual(
      listed.data.wallets.map((w) => w.nickname),
      ["My Wallet"],
    );
    const names = stored(profile).walletState.wallets.map((w) => w.name);
    assert.deepEqual(names, ["My Wallet", "Watch-Only Wallet"]);
  });

  test("a keys.export holding the same phrase twice offers that wallet once", async () => {
    const fresh = await d.t("vault", { type: "vault:generateKey" });
    const phrase = fresh.data.mnemonic.join(" ");
    const file = writeKeysExport(profile, [phrase, phrase]);
    await d.t("click", "+", "button[aria-label='Manage wallets']");
    await d.route("wallet-management");
    await d.t("click", "+ Add Wallet");
    await d.t("click", "Import Wallet");
    await d.route("import-wallet");
    await d.t("select", "#import-method", "file");
    await d.host.sendKeys("#import-file", file);
    const offered = await d.host.waitFor(() => {
      const line = [...document.querySelectorAll("p")].find((p) =>
        p.textContent.includes("Wallet address:"),
      );
      return line?.querySelector(".mono")?.textContent.trim() || null;
    });
    assert.equal(
      await d.host.execute(
        () => document.querySelectorAll("#import-choice option").length,
      ),
      0,
    );
    await d.t("type", "#import-name", "From File");
    await d.t("click", "Import Wallet");
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "From File",
    );
    const listed = await d.t("vault", { type: "vault:getWallets" });
    const imported = listed.data.wallets.find(
      (w) => w.nickname === "From File",
    );
    assert.equal(offered, imported.publicKey);
  });
});

describe("no dead ends and no false success", () => {
  const profile = makeProfile("onboarding-edges");
  let d;
  before(async () => {
    d = await start(profile);
  });
  after(async () => d?.host.quit());

  test("Back is disabled while the vault is made; the import then holds its wallet", async () => {
    await d.route("welcome");
    await d.t("click", "Import Wallet");
    await d.route("import-wallet");
    const generated = await d.t("vault", { type: "vault:generateKey" });
    await d.t("type", "#import-key", generated.data.mnemonic.join(" "));
    await d.t("click", "Import Wallet");
    await d.route("password-creation-import");
    await d.t("type", "#password", PASSWORD);
    await d.t("type", "#password-confirm", PASSWORD);
    await d.t("check", ".agree input");
    await d.t("click", "Finish Setup");
    // Making the vault takes seconds (Argon2id): the screen says what it does and cannot be left.
    const busy = await d.host.waitFor(() => {
      const back = [...document.querySelectorAll("button")].find(
        (b) => b.textContent.trim() === "← Back",
      );
      const label = document
        .querySelector("button[type=submit]")
        ?.textContent.trim();
      return back?.disabled && label !== "Finish Setup" ? label : null;
    });
    assert.match(busy, /…$/);
    await d.host.screenshot("onboarding-password-creation-busy-dark");
    await d.route("wallet-imported");
    const listed = await d.t("vault", { type: "vault:getWallets" });
    assert.deepEqual(
      listed.data.wallets.map((w) => w.nickname),
      ["My Wallet"],
    );
    await d.route("dashboard");
  });

  test("an unlock of a vault without wallets opens welcome, and creating from there needs no password", async () => {
    await d.t("vault", { type: "vault:deleteWallet", nickname: "My Wallet" });
    await d.t("click", "Lock wallet");
    await d.route("lock-screen");
    await d.t("type", "#unlock-password", PASSWORD);
    await d.t("click", "Unlock");
    await d.route("welcome");
    await d.t("click", "Create New Wallet");
    await createThroughCheck(d);
    await d.route("dashboard");
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet",
    );
    assert.match(
      await d.waitText("[data-testid=confirmation]"),
      /My Wallet added$/,
    );
    await d.shots("dashboard-confirmation");
  });
});

describe("saving the recovery phrase through the host", () => {
  const profile = makeProfile("onboarding-save");
  const answer = join(profile.base, "save-answer");
  const folder = join(profile.base, "saved");
  mkdirSync(folder);
  let d;
  before(async () => {
    writeFileSync(answer, "cancel\n");
    d = await start(profile, {
      extraEnv: { QUILLORY_AUTOMATION_SAVE_ANSWER: answer },
    });
  });
  after(async () => d?.host.quit());

  let last = null;
  /** Answers the save dialog with `target` and waits for the page's new report. */
  async function save(target) {
    writeFileSync(answer, `${target}\n`);
    await d.t("click", "Save");
    last = await d.host.waitFor(
      (previous) => {
        const text = document
          .querySelector("[data-testid=save-outcome]")
          ?.textContent.trim();
        return text && text !== previous ? text : null;
      },
      { args: [last] },
    );
    return last;
  }

  test("saved owner-only over an older file, cancelled, or failed: the page says which", async () => {
    await d.route("welcome");
    await d.t("click", "Create New Wallet");
    await d.t("click", "Generate Wallet");
    await d.route("seed-phrase");
    const words = await d.t("texts", "ol.words li .mono");
    const target = join(folder, "quillory-seed-phrase.txt");
    writeFileSync(target, "an older file");

    assert.equal(await save(target), "Saved");
    assert.equal(readFileSync(target, "utf8"), words.join(" "));
    assert.equal(statSync(target).mode & 0o777, 0o600);
    await d.shots("seed-phrase-saved");

    assert.equal(await save("cancel"), "Not saved");
    assert.match(
      await save(join(folder, "missing", "phrase.txt")),
      /^Unable to save the file: /,
    );
    await d.shots("seed-phrase-save-failed");
    assert.equal(readFileSync(target, "utf8"), words.join(" "));
    assert.deepEqual(
      execFileSync("ls", ["-A", folder]).toString().trim().split("\n"),
      ["quillory-seed-phrase.txt"],
    );
  });
});

describe("the focus stays where the user puts it", () => {
  const profile = makeProfile("onboarding-focus");
  let d;
  before(async () => {
    d = await start(profile);
  });
  after(async () => d?.host.quit());

  test("a user who is in the confirmation before the password screen's first frame stays there", async () => {
    // A fast typist on a busy machine: the screen's first frame comes late, and the user is in
    // the second field by then. Moving the focus in the task that shows the screen makes that
    // order certain; the frame after it must leave the focus alone.
    await d.route("welcome");
    await d.host.execute(() => {
      const watch = new MutationObserver(() => {
        const confirm = document.querySelector("#password-confirm");
        if (!confirm) return;
        watch.disconnect();
        queueMicrotask(() => {
          confirm.focus();
          const afterFrames = () =>
            (window.__focusAfterFirstFrame =
              document.activeElement?.id || document.activeElement?.tagName);
          requestAnimationFrame(() => requestAnimationFrame(afterFrames));
        });
      });
      watch.observe(document, { childList: true, subtree: true });
    });
    await d.t("click", "Create New Wallet");
    await createThroughCheck(d);
    await d.route("password-creation");
    assert.equal(
      await d.host.waitFor(() => window.__focusAfterFirstFrame),
      "password-confirm",
    );
    await d.host.typeActive(PASSWORD);
    assert.deepEqual(
      await d.host.execute(() =>
        ["#password", "#password-confirm"].map(
          (field) => document.querySelector(field).value.length,
        ),
      ),
      [0, PASSWORD.length],
    );
  });
});

describe("keyboard only", () => {
  const profile = makeProfile("onboarding-keyboard");
  let d;
  before(async () => {
    d = await start(profile);
  });
  after(async () => d?.host.quit());

  const focused = () =>
    d.host.execute(() => {
      const el = document.activeElement;
      return el ? el.id || el.textContent.trim() || el.tagName : null;
    });
  /** Tabs forward until the focused element's id or text is `name`. */
  async function tabTo(name) {
    for (let i = 0; i < 25; i++) {
      if ((await focused()) === name) return;
      await d.host.keys(Key.tab);
    }
    throw new Error(
      `Tab never reached ${name}; the page now:${await d.host.describePage()}`,
    );
  }
  async function press(name, key = Key.enter) {
    await tabTo(name);
    await d.host.keys(key);
  }
  async function typeInto(id, text) {
    await tabTo(id);
    await d.host.typeActive(text);
  }
  async function passwords() {
    await typeInto("password", PASSWORD);
    await typeInto("password-confirm", PASSWORD);
    await press("agree", Key.space);
    await press("Finish Setup");
  }

  test("create, lock and unlock, then import, reach the dashboard without the mouse", async () => {
    await d.route("welcome");
    assert.equal(
      await focused(),
      "welcome-title",
      "the new screen's heading has the focus",
    );
    await press("Create New Wallet");
    await d.route("create-wallet");
    await tabTo("wallet-name");
    await d.host.keys(Key.enter);
    await d.route("seed-phrase");
    const words = await d.t("texts", "ol.words li .mono");
    await press("I've Written It Down");
    await d.route("confirm-seed");
    const n = Number(/#(\d+)/.exec(await d.t("text", "legend"))[1]);
    await press(words[n - 1]);
    await press("Continue");
    await d.route("password-creation");
    await passwords();
    await d.route("dashboard", KEY_DERIVATION_LIMIT);

    await d.host.keys([Key.control, Key.shift, "l"]);
    await d.route("lock-screen");
    assert.equal(await focused(), "unlock-password");
    await d.host.typeActive(PASSWORD);
    await d.host.keys(Key.enter);
    await d.route("dashboard", KEY_DERIVATION_LIMIT);

    // The import flow of a second, fresh start.
    await d.host.quit();
    d = await start(makeProfile("onboarding-keyboard-import"));
    await d.route("welcome");
    await press("Import Wallet");
    await d.route("import-wallet");
    await typeInto("import-key", words.join(" "));
    await d.host.keys(Key.enter);
    await d.route("password-creation-import");
    await passwords();
    await d.route("dashboard", KEY_DERIVATION_LIMIT);
    assert.equal(
      await d.t("text", "[data-testid=active-wallet-name]"),
      "My Wallet",
    );
  });
});
