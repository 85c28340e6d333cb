// Driving the interface as a user would: page-side helpers, waits for routes and texts,
// screenshots in both themes, and the steps of creating a wallet.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { HostSession, walletFile } from "./webdriver.mjs";

// Page-side helpers, installed once per page load: they drive the screens as a user would.
function installHelpers() {
  const byText = (selector, text) =>
    [...document.querySelectorAll(selector)].find(
      (el) => el.textContent.trim() === text,
    );
  window.__t = {
    route: () =>
      document.querySelector("[data-testid=app]")?.dataset.route ?? null,
    click(text, selector = "button") {
      const el = byText(selector, text);
      if (!el) throw new Error(`no ${selector} "${text}"`);
      if (el.disabled) throw new Error(`"${text}" is disabled`);
      el.click();
    },
    enabled: (text) => !byText("button", text)?.disabled,
    type(selector, value) {
      const el = document.querySelector(selector);
      if (!el) throw new Error(`no field ${selector}`);
      el.focus();
      el.value = value;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    },
    blur(selector) {
      document.querySelector(selector).dispatchEvent(new FocusEvent("blur"));
    },
    check(selector) {
      const el = document.querySelector(selector);
      el.checked = true;
      el.dispatchEvent(new Event("change", { bubbles: true }));
    },
    select(selector, value) {
      const el = document.querySelector(selector);
      el.value = value;
      el.dispatchEvent(new Event("change", { bubbles: true }));
    },
    text: (selector) =>
      document.querySelector(selector)?.textContent.trim() ?? null,
    texts: (selector) =>
      [...document.querySelectorAll(selector)].map((e) => e.textContent.trim()),
    alerts: [],
    theme(name) {
      document.documentElement.dataset.theme = name;
      document.querySelector("[data-testid=app]").dataset.theme = name;
    },
    async vault(message) {
      const engine = await import("/assets/vault-engine.js");
      return engine.handleVaultMessage(message);
    },
  };
  window.alert = (text) => window.__t.alerts.push(String(text));
}

/**
 * The longest wait for a step that runs the vault's key derivation (create, unlock, password
 * checks): it runs at its full cost and is slow on a busy machine.
 */
export const KEY_DERIVATION_LIMIT = 120_000;

export class Driver {
  constructor(host, prefix = "onboarding-") {
    this.host = host;
    this.prefix = prefix;
  }
  async helpers() {
    await this.host.execute(installHelpers);
  }
  t(name, ...args) {
    return this.host
      .executeAsync(
        (fn, rest) => {
          if (!window.__t) throw new Error("helpers missing");
          return window.__t[fn](...rest);
        },
        name,
        args,
      )
      .then((answer) => {
        if (answer.error) throw new Error(`${name}: ${answer.error}`);
        return answer.value;
      });
  }
  async route(expected, timeout = 15000) {
    await this.host.waitFor(
      (name) =>
        document.querySelector("[data-testid=app]")?.dataset.route === name &&
        !document
          .querySelector("[role=status]")
          ?.textContent.includes("Loading your wallet"),
      { args: [expected], timeout },
    );
  }
  waitText(selector, timeout = 10000) {
    return this.host.waitFor(
      (sel) => document.querySelector(sel)?.textContent.trim() || null,
      { args: [selector], timeout },
    );
  }
  /** One screenshot per theme of the screen now showing. */
  async shots(name) {
    for (const theme of ["dark", "light"]) {
      // Switching away and back makes the view repaint before the capture.
      await this.t("theme", theme === "dark" ? "light" : "dark");
      await new Promise((done) => setTimeout(done, 100));
      await this.t("theme", theme);
      await new Promise((done) => setTimeout(done, 300));
      // A capture can return the frame painted before the last change: the second one is current.
      await this.host.screenshot(`${this.prefix}${name}-${theme}`);
      await new Promise((done) => setTimeout(done, 100));
      await this.host.screenshot(`${this.prefix}${name}-${theme}`);
    }
    await this.t("theme", "dark");
  }
}

export async function start(profile, options) {
  const host = await HostSession.start(profile, options);
  const d = new Driver(host);
  await host.waitFor(
    () => document.querySelector("[data-testid=app]")?.dataset.route,
  );
  await d.helpers();
  return d;
}

/** Create flow from the create screen to the phrase check's Continue. */
export async function createThroughCheck(d, { shots = false } = {}) {
  await d.route("create-wallet");
  if (shots) await d.shots("create-wallet");
  await d.t("click", "Generate Wallet");
  await d.route("seed-phrase");
  const words = await d.t("texts", "ol.words li .mono");
  assert.equal(words.length, 24);
  if (shots) await d.shots("seed-phrase");
  await d.t("click", "I've Written It Down");
  await d.route("confirm-seed");
  const question = await d.t("text", "legend");
  const n = Number(/#(\d+)/.exec(question)[1]);
  const choices = await d.t("texts", "fieldset button");
  const wrong = choices.find((w) => w !== words[n - 1]);
  await d.t("click", wrong, "fieldset button");
  assert.equal(
    await d.t("text", "[role=status]"),
    "Incorrect word. Please try again.",
  );
  await d.t("click", words[n - 1], "fieldset button");
  assert.equal(await d.t("text", "[role=status]"), "✓ Correct!");
  if (shots) await d.shots("confirm-seed");
  await d.t("click", "Continue");
  return words;
}

export async function setPassword(d, password, name) {
  await d.t("type", "#password", password);
  await d.t("blur", "#password");
  await d.t("type", "#password-confirm", password);
  await d.t("blur", "#password-confirm");
  await d.t("check", ".agree input");
  if (name) await d.shots(name);
  await d.t("click", "Finish Setup");
}

/**
 * A new wallet from the welcome screen to home: answers its phrase and its address, read from
 * the wallet file the host wrote.
 */
export async function createWalletToHome(d, profile, password) {
  await d.route("welcome");
  await d.t("click", "Create New Wallet");
  const words = await createThroughCheck(d);
  await d.route("password-creation");
  await setPassword(d, password);
  await d.route("dashboard", KEY_DERIVATION_LIMIT);
  const state = JSON.parse(readFileSync(walletFile(profile), "utf8"));
  return { words, address: state.walletState.wallets[0].addresses[0] };
}
