import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile, walletFile } from "./lib/webdriver.mjs";

const REFUSED = "This page may not call the wallet host";

// A web site on this machine, standing in for any page that is not the wallet's own.
async function foreignSite() {
  const hits = [];
  const server = createServer((request, response) => {
    hits.push(request.url);
    response.writeHead(200, { "content-type": "text/html" });
    response.end(
      request.url === "/framed.html"
        ? '<!doctype html><title>Framing</title><iframe src="quillory://app/index.html"></iframe>'
        : "<!doctype html><title>Elsewhere</title><p>not the wallet</p>",
    );
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { server, hits, origin: `http://127.0.0.1:${server.address().port}` };
}

async function seededHost(name, options) {
  const profile = makeProfile(name);
  const host = await HostSession.start(profile, options);
  const seeded = await host.invoke("desktop_storage_set", {
    items: { morvex_vault_v1: "sealed" },
  });
  assert.equal(seeded.error, undefined);
  return { host, file: walletFile(profile) };
}

describe("the view stays on the wallet's own pages", () => {
  let site;
  let host;
  before(async () => {
    site = await foreignSite();
    ({ host } = await seededHost("stay"));
    await host.setPageLoadTimeout(3000);
  });
  after(async () => {
    await host?.quit();
    site?.server.close();
  });

  const stillHome = async () => {
    await sleep(500);
    assert.equal(await host.url(), "quillory://app/index.html");
    assert.deepEqual(site.hits, []);
  };

  test("a navigation to another site is refused before any request", async () => {
    await host.navigate(`${site.origin}/driven.html`).catch(() => undefined);
    await stillHome();
  });

  test("the page's own attempts to leave go nowhere", async () => {
    await host.execute((origin) => {
      const link = document.createElement("a");
      link.href = ` HTTPS://${origin.slice("http://".length)}/blank-https`;
      document.body.append(link);
      link.click();
      const form = document.createElement("form");
      form.action = `${origin}/form`;
      form.method = "post";
      document.body.append(form);
      HTMLFormElement.prototype.submit.call(form);
      setTimeout(() => {
        location.href = `${origin}/scripted`;
      }, 0);
    }, site.origin);
    await stillHome();
  });

  test("a link dropped onto the window does not navigate", async () => {
    const answer = host.dropLink(`${site.origin}/dropped`);
    assert.match(answer, /^status accepted=0 /, "the drop is turned down");
    await stillHome();
    const alive = await host.invoke("desktop_storage_get", {
      keys: ["morvex_vault_v1"],
    });
    assert.deepEqual(alive.value, { morvex_vault_v1: "sealed" });
  });
});

describe("the command channel answers only the wallet's own page", () => {
  let site;
  let host;
  let file;
  before(async () => {
    site = await foreignSite();
    // Lets the driver put a foreign page into the view, which the navigation policy otherwise
    // prevents: this checks the channel's own refusal behind it.
    ({ host, file } = await seededHost("channel", {
      hostArgs: ["--test-unguarded-navigation"],
    }));
  });
  after(async () => {
    await host?.quit();
    site?.server.close();
  });

  test("a foreign page's commands are refused and change nothing", async () => {
    const before = readFileSync(file);
    await host.navigate(`${site.origin}/foreign.html`);
    assert.equal(await host.url(), `${site.origin}/foreign.html`);
    const calls = [
      ["desktop_storage_get", { keys: ["morvex_vault_v1"] }],
      ["desktop_storage_set", { items: { morvex_vault_v1: "overwritten" } }],
      ["desktop_storage_remove", { keys: ["morvex_vault_v1"] }],
      ["hardware_protect_update", { active: true }],
      ["plugin:opener|open_url", { url: "https://example.invalid/" }],
      ["no_such_command", {}],
    ];
    for (const [command, args] of calls) {
      // A request the browser lets through unasked (no preflight) reaches the host itself.
      const body = JSON.stringify({ command, args });
      const answer = await host.postCommand(body, "text/plain");
      assert.deepEqual(answer, { error: REFUSED }, command);
      const asTheWalletAsks = await host.invoke(command, args);
      assert.ok(asTheWalletAsks.error, command);
    }
    const malformed = await host.postCommand("junk", "text/plain");
    assert.deepEqual(malformed, { error: REFUSED });
    assert.deepEqual(readFileSync(file), before);
  });

  test("only a JSON command posted by the page's scripts runs", async () => {
    await host.navigate("quillory://app/index.html");
    const before = readFileSync(file);
    const set = JSON.stringify({
      command: "desktop_storage_set",
      args: { items: { morvex_vault_v1: "overwritten" } },
    });
    // What a form could send: no form can post application/json.
    for (const type of ["text/plain", "application/x-www-form-urlencoded"])
      assert.deepEqual(
        await host.postCommand(set, type),
        { error: "malformed command message" },
        type,
      );
    const fetched = await host.executeAsync(async () => {
      const response = await fetch("/host/command");
      return [response.status, await response.text()];
    });
    assert.deepEqual(fetched, { value: [400, REFUSED] });
    assert.deepEqual(readFileSync(file), before);
  });

  test("the wallet's own page inside a foreign page's frame is refused", async () => {
    const before = readFileSync(file);
    await host.navigate(`${site.origin}/framed.html`);
    await host.switchToFrame(0);
    try {
      assert.equal(
        await host.execute(() => location.href),
        "quillory://app/index.html",
      );
      for (const [command, args] of [
        ["desktop_storage_get", { keys: ["morvex_vault_v1"] }],
        ["desktop_storage_set", { items: { morvex_vault_v1: "overwritten" } }],
      ]) {
        const answer = await host.invoke(command, args);
        assert.deepEqual(answer, { error: REFUSED }, command);
      }
    } finally {
      await host.switchToFrame(null);
    }
    assert.deepEqual(readFileSync(file), before);
  });
});
