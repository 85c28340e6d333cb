// A small W3C WebDriver client for the real host: WebKitWebDriver launches build/bin/quillory
// with --automation, and every test gets its own data and cache folders.
import { execFileSync, spawn } from "node:child_process";
import {
  mkdtempSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export const repoRoot = resolve(import.meta.dirname, "../..");
export const hostBinary = join(repoRoot, "build/bin/quillory");
export const screenshotDir = join(repoRoot, "build/e2e-screenshots");

/**
 * The longest any one WebDriver call may take. WebDriver's own script limit is 30 s; a call that
 * outlives this is a wedged driver or host, and failing it lets the test end instead of hanging.
 */
const COMMAND_LIMIT_MS = 120_000;

/** WebDriver's codes of the keys the keyboard-only runs press. */
export const Key = {
  tab: "\uE004",
  enter: "\uE007",
  space: "\uE00D",
  shift: "\uE008",
  control: "\uE009",
};

/**
 * Runs in the page: what a user would see, as [label, value] pairs, for the message of a wait
 * that timed out. Fields are reported by their length and dialogs by their title, never their
 * content.
 */
function pageSummary() {
  const shown = (el) => el.getClientRects().length > 0;
  const text = (el) => el.textContent.replace(/\s+/g, " ").trim().slice(0, 200);
  const content = (el) => {
    if (el.type === "checkbox" || el.type === "radio")
      return el.checked ? "checked" : "not checked";
    if (el.tagName === "SELECT") return el.value;
    if ("value" in el && el.tagName !== "BUTTON")
      return `${el.value.length} characters`;
    // Other elements' text may be a phrase on show; controls and headings name themselves.
    return el.matches("button, a, h1, h2, h3, label") ? text(el) : "";
  };
  const describe = (el) => {
    if (!el || el === document.body) return "nothing (the body)";
    const id = el.id ? ` id=${el.id}` : "";
    const off = el.disabled ? " disabled" : "";
    return `<${el.tagName.toLowerCase()}${id}${off}> ${content(el)}`;
  };
  // A dialog by its title only: its body may show a phrase or a key.
  const title = (dialog) => {
    const named = dialog.getAttribute("aria-labelledby");
    const heading = named
      ? document.getElementById(named)
      : dialog.querySelector("h1, h2, h3");
    return dialog.getAttribute("aria-label") ?? (heading ? text(heading) : "");
  };
  const all = (selector, show = text) =>
    [...document.querySelectorAll(selector)].filter(shown).map(show);
  return [
    ["route", document.querySelector("[data-testid=app]")?.dataset.route],
    ["focused", describe(document.activeElement)],
    ["headings", all("h1")],
    ["errors", all("[role=alert], .error")],
    ["status", all("[role=status]")],
    ["dialogs", all("[role=dialog], [role=alertdialog]", title)],
    ["fields", all("input, select, textarea", describe)],
    ["disabled buttons", all("button:disabled")],
  ];
}

async function freePort() {
  return new Promise((done, failed) => {
    const server = createServer();
    server.once("error", failed);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** Fresh XDG folders for one simulated user. */
export function makeProfile(name = "profile") {
  const base = mkdtempSync(join(tmpdir(), `quillory-e2e-${name}-`));
  const profile = {
    base,
    dataHome: join(base, "data"),
    cacheHome: join(base, "cache"),
  };
  mkdirSync(profile.dataHome, { recursive: true });
  mkdirSync(profile.cacheHome, { recursive: true });
  return profile;
}

export function walletFile(profile) {
  return join(profile.dataHome, "io.vorn.quillory.desktop", "wallet.json");
}

export class HostSession {
  static async start(
    profile,
    { extraEnv = {}, hostArgs = [], binary = hostBinary } = {},
  ) {
    const session = await HostSession.#launchDriver(profile, extraEnv);
    try {
      const created = await session.#command("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary,
              args: ["--automation", ...hostArgs],
            },
          },
        },
      });
      session.id = created.sessionId;
      session.capabilities = created.capabilities;
      await session.waitFor(() => document.readyState === "complete");
      return session;
    } catch (error) {
      // A driver left running would keep the test process alive after its tests.
      await session.quit();
      throw new Error(
        `the host did not start: ${error.message}\n` +
          `the driver's last output: ${session.driverOutput || "(none)"}`,
      );
    }
  }

  /**
   * Drives a host that is already running with automation on, through the inspector address it
   * inherited from its first driver (WEBKIT_INSPECTOR_SERVER), e.g. after it restarted itself.
   */
  static async attach(profile, pid) {
    const environ = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
    const inspector = environ
      .find((entry) => entry.startsWith("WEBKIT_INSPECTOR_SERVER="))
      ?.split("=")[1];
    if (!inspector) throw new Error(`host ${pid} has no inspector address`);
    const session = await HostSession.#launchDriver(profile, {}, [
      `--target=${inspector}`,
    ]);
    const created = await session.#command("POST", "/session", {
      capabilities: {},
    });
    session.id = created.sessionId;
    session.capabilities = created.capabilities;
    return session;
  }

  static async #launchDriver(profile, extraEnv, driverArgs = []) {
    if (!process.env.DISPLAY)
      throw new Error("DISPLAY is not set: run the suite via scripts/e2e.sh");
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, ...driverArgs], {
      env: {
        ...process.env,
        XDG_DATA_HOME: profile.dataHome,
        XDG_CACHE_HOME: profile.cacheHome,
        ...extraEnv,
      },
      stdio: ["ignore", "ignore", "pipe"],
    });
    const session = new HostSession(driver, `http://127.0.0.1:${port}`);
    // Read, so that a talkative driver or host never blocks on a full pipe; the tail is kept for
    // the message of a start that fails.
    driver.stderr.setEncoding("utf8");
    driver.stderr.on("data", (text) => {
      session.driverOutput = (session.driverOutput + text).slice(-2000);
    });
    try {
      await session.#waitForDriver();
    } catch (error) {
      await session.quit();
      throw error;
    }
    return session;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
    this.id = null;
    this.capabilities = {};
    this.driverOutput = "";
  }

  /** The host process the driver started. */
  hostPid() {
    const children = readdirSync(`/proc/${this.driver.pid}/task`).flatMap(
      (task) =>
        readFileSync(`/proc/${this.driver.pid}/task/${task}/children`, "utf8")
          .split(" ")
          .filter(Boolean),
    );
    if (children.length !== 1)
      throw new Error(`expected one host process, found ${children.length}`);
    return Number(children[0]);
  }

  async #waitForDriver() {
    for (let attempt = 0; attempt < 100; attempt++) {
      try {
        const answer = await fetch(`${this.base}/status`);
        if (answer.ok) return;
      } catch {
        // not listening yet
      }
      await sleep(50);
    }
    throw new Error("WebKitWebDriver did not start");
  }

  async #command(method, path, body) {
    const answer = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(COMMAND_LIMIT_MS),
    });
    const payload = await answer.json();
    if (!answer.ok) {
      throw new Error(
        `WebDriver ${method} ${path}: ${payload.value?.error} ${payload.value?.message}`,
      );
    }
    return payload.value;
  }

  #session(path) {
    return `/session/${this.id}${path}`;
  }

  /** Runs a function's body in the page; the function is serialised, so it must be self-contained. */
  execute(fn, ...args) {
    return this.#command("POST", this.#session("/execute/sync"), {
      script: `return (${fn}).apply(null, arguments)`,
      args,
    });
  }

  /** Like execute, awaiting the promise the function returns; failures come back as {error}. */
  executeAsync(fn, ...args) {
    return this.#command("POST", this.#session("/execute/async"), {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
          .then((value) => done({ value }), (e) => done({ error: String(e && e.message || e) }));`,
      args,
    });
  }

  /** Calls a host command through the page's command channel, as the interface does. */
  invoke(command, args = {}) {
    return this.postCommand(JSON.stringify({ command, args }));
  }

  /** Posts a raw command message from the page in the view; failures come back as {error}. */
  postCommand(body, contentType = "application/json") {
    return this.executeAsync(
      async (text, type) => {
        const response = await fetch("quillory://app/host/command", {
          method: "POST",
          headers: { "Content-Type": type },
          body: text,
        });
        const answer = await response.text();
        if (!response.ok) throw new Error(answer);
        return JSON.parse(answer);
      },
      body,
      contentType,
    );
  }

  /** Types into an element as a user would; for a file input the text is the file's path. */
  async sendKeys(selector, text) {
    const found = await this.#command("POST", this.#session("/element"), {
      using: "css selector",
      value: selector,
    });
    const id = Object.values(found)[0];
    await this.#command("POST", this.#session(`/element/${id}/value`), {
      text,
    });
  }

  /** Presses keys on the focused element, one after another (WebDriver key codes for Tab, Enter...). */
  async keys(...sequence) {
    const actions = [];
    for (const item of sequence) {
      const chord = Array.isArray(item) ? item : [item];
      for (const key of chord) actions.push({ type: "keyDown", value: key });
      for (const key of [...chord].reverse())
        actions.push({ type: "keyUp", value: key });
    }
    await this.#command("POST", this.#session("/actions"), {
      actions: [{ type: "key", id: "keyboard", actions }],
    });
  }

  /** Types text into the element that has the focus. */
  async typeActive(text) {
    const active = await this.#command("GET", this.#session("/element/active"));
    const id = Object.values(active)[0];
    await this.#command("POST", this.#session(`/element/${id}/value`), {
      text,
    });
  }

  url() {
    return this.#command("GET", this.#session("/url"));
  }

  navigate(url) {
    return this.#command("POST", this.#session("/url"), { url });
  }

  /** Runs later scripts in the page's frame number `index` (null: back to the top page). */
  switchToFrame(index) {
    return this.#command("POST", this.#session("/frame"), { id: index });
  }

  async waitFor(predicate, { timeout = 10000, args = [] } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(predicate, ...args).catch((error) => {
        // A script may fail while the page changes; a session that is gone does not come back.
        if (/invalid session id/.test(error.message))
          throw new Error(`the host's session ended: ${error.message}`);
        return false;
      });
      if (value) return value;
      if (Date.now() > deadline)
        throw new Error(
          `timed out after ${timeout} ms waiting for ${predicate}` +
            `${args.length ? ` (${JSON.stringify(args)})` : ""}` +
            `\nthe page now:${await this.describePage()}`,
        );
      await sleep(100);
    }
  }

  /** What the user would see now, for a failure's message: route, focus, errors, fields. */
  async describePage() {
    const seen = await this.execute(pageSummary).catch((error) => error);
    if (seen instanceof Error)
      return `the page did not answer (${seen.message})`;
    return seen
      .filter(([, value]) => value != null && value.length !== 0)
      .map(([label, value]) => `\n  ${label}: ${JSON.stringify(value)}`)
      .join("");
  }

  /** Limits how long a navigation may take before the driver gives up on it. */
  setPageLoadTimeout(ms) {
    return this.#command("POST", this.#session("/timeouts"), { pageLoad: ms });
  }

  /** Drops a link onto the host's window from another X client (XDND), as a user would. */
  dropLink(uri) {
    return execFileSync(
      join(repoRoot, "build/native/tests/x-drop-link"),
      ["Quillory", uri],
      { encoding: "utf8", timeout: 10_000 },
    );
  }

  /** Sends the window manager's close request to the host's window (its close button). */
  requestClose() {
    execFileSync(
      join(repoRoot, "build/native/tests/x-close-request"),
      ["Quillory"],
      { timeout: 10_000 },
    );
  }

  /** Resolves once no host process of this session is left. */
  async waitForHostExit({ timeout = 10000 } = {}) {
    const deadline = Date.now() + timeout;
    while (Date.now() < deadline) {
      const answer = await fetch(
        `${this.base}${this.#session("/window/handles")}`,
        { signal: AbortSignal.timeout(COMMAND_LIMIT_MS) },
      );
      const payload = await answer.json();
      if (!answer.ok || payload.value.length === 0) return;
      await sleep(100);
    }
    throw new Error("the host did not close its window");
  }

  async screenshot(name) {
    const png = await this.#command("GET", this.#session("/screenshot"));
    mkdirSync(screenshotDir, { recursive: true });
    const path = join(screenshotDir, `${name}.png`);
    writeFileSync(path, Buffer.from(png, "base64"));
    return path;
  }

  /** Ends the driver but leaves the host running (to be driven again through attach). */
  async detach() {
    this.id = null;
    // The host keeps the driver's output pipe open; it is not read any more.
    this.driver.stderr.destroy();
    this.driver.kill("SIGKILL");
    await this.#driverExit();
  }

  /** Resolves once the driver has ended, by its own exit or by a signal (a second quit too). */
  #driverExit() {
    return new Promise((done) => {
      if (this.driver.exitCode !== null || this.driver.signalCode !== null)
        done();
      else this.driver.once("exit", done);
    });
  }

  async quit() {
    if (this.id)
      await this.#command("DELETE", this.#session("")).catch(() => undefined);
    this.id = null;
    this.driver.kill("SIGTERM");
    await this.#driverExit();
  }
}
