import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile, walletFile } from "./lib/webdriver.mjs";

describe("desktop host", () => {
  let host;
  before(async () => {
    host = await HostSession.start(makeProfile("host"));
  });
  after(async () => host?.quit());

  test("starts on the welcome screen and loads its WebAssembly core", async () => {
    await host.waitFor(() =>
      document.querySelector("[data-route=welcome] #welcome-title"),
    );
    const answer = await host.executeAsync(async () => {
      const glue = await import("/assets/wasm/quillory_core_wasm.mjs");
      const core = await glue.default({
        locateFile: (file) => `/assets/wasm/${file}`,
      });
      return core.coreVersion();
    });
    assert.deepEqual(answer.value, { ok: true, value: "1.3.1" });
    assert.equal(await host.url(), "quillory://app/index.html");
    await host.screenshot("host-started");
  });

  test("serves the entry document with the content security policy, and enforces it", async () => {
    const answer = await host.executeAsync(async () => {
      const response = await fetch("/index.html");
      let evalBlocked = false;
      try {
        new Function("return 1")();
      } catch {
        evalBlocked = true;
      }
      return {
        csp: response.headers.get("content-security-policy"),
        evalBlocked,
      };
    });
    assert.match(
      answer.value.csp,
      /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; /,
    );
    assert.match(
      answer.value.csp,
      /object-src 'none'; base-uri 'self'; frame-src 'none'$/,
    );
    assert.equal(answer.value.evalBlocked, true);
  });

  test("serves assets with their types and falls back to the entry document", async () => {
    const answer = await host.executeAsync(async () => {
      const probe = async (path) => {
        const response = await fetch(path);
        const text = await response.text();
        return {
          status: response.status,
          type: response.headers.get("content-type"),
          text,
        };
      };
      const wasm = await probe("/assets/wasm/quillory_core_wasm.wasm");
      const route = await probe("/lock-screen");
      const typo = await probe("/assets/no-such-file.js");
      const entry = await probe("/");
      return { wasmType: wasm.type, route, typo, entry };
    });
    const { wasmType, route, typo, entry } = answer.value;
    assert.equal(wasmType, "application/wasm");
    for (const fallback of [route, typo]) {
      assert.equal(fallback.status, 200);
      assert.match(fallback.type, /^text\/html/);
      assert.equal(fallback.text, entry.text);
    }
  });

  test("rejects an unknown command and a wrongly typed argument without effect", async () => {
    const unknown = await host.invoke("hardware_read", { session: 1 });
    assert.match(unknown.error, /hardware_read/);
    const wrongType = await host.invoke("hardware_protect_update", {
      active: "yes",
    });
    assert.match(wrongType.error, /`active`.*`hardware_protect_update`/);
    const missing = await host.invoke("hardware_protect_update", {});
    assert.match(missing.error, /`active`/);
  });
});

describe("wallet storage through the real commands", () => {
  test("a stored value is read back after a restart, and the file is compact and sorted", async () => {
    const profile = makeProfile("storage");
    let host = await HostSession.start(profile);
    try {
      const set = await host.invoke("desktop_storage_set", {
        items: { walletState: { wallets: [] }, "": null, b: 2, a: "é" },
      });
      assert.deepEqual(set, { value: null });
    } finally {
      await host.quit();
    }
    assert.equal(
      readFileSync(walletFile(profile), "utf8"),
      '{"":null,"a":"é","b":2,"walletState":{"wallets":[]}}',
    );
    host = await HostSession.start(profile);
    try {
      const got = await host.invoke("desktop_storage_get", {
        keys: ["walletState", "a", "a", "missing"],
      });
      assert.deepEqual(got, {
        value: { walletState: { wallets: [] }, a: "é" },
      });
      const rejected = await host.invoke("desktop_storage_set", {
        items: ["not", "an", "object"],
      });
      assert.match(rejected.error, /`items`.*`desktop_storage_set`/);
      assert.equal(
        readFileSync(walletFile(profile), "utf8"),
        '{"":null,"a":"é","b":2,"walletState":{"wallets":[]}}',
      );
    } finally {
      await host.quit();
    }
  });

  test("a damaged wallet file is reported and left byte-for-byte unchanged", async () => {
    const profile = makeProfile("damaged");
    mkdirSync(dirname(walletFile(profile)), { recursive: true });
    writeFileSync(walletFile(profile), "[]");
    const host = await HostSession.start(profile);
    try {
      for (const [command, args] of [
        ["desktop_storage_get", { keys: ["a"] }],
        ["desktop_storage_set", { items: { a: 1 } }],
        ["desktop_storage_remove", { keys: ["a"] }],
      ]) {
        const answer = await host.invoke(command, args);
        assert.equal(
          answer.error,
          "Saved wallet data is unreadable. Preserve wallet.json for recovery.",
        );
      }
    } finally {
      await host.quit();
    }
    assert.equal(readFileSync(walletFile(profile), "utf8"), "[]");
  });
});

describe("window-close rule", () => {
  test("a close request while an installation runs leaves the window open; after it, closing works", async () => {
    const host = await HostSession.start(makeProfile("close"));
    try {
      await host.invoke("hardware_protect_update", { active: true });
      host.requestClose();
      await sleep(500);
      assert.equal(await host.execute(() => document.readyState), "complete");
      await host.invoke("hardware_protect_update", { active: false });
      host.requestClose();
      await host.waitForHostExit();
    } finally {
      await host.quit();
    }
  });
});
