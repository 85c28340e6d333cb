import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile, repoRoot } from "./lib/webdriver.mjs";

const dist = join(repoRoot, "ui/dist/assets");

describe("start-up", () => {
  let host;
  before(async () => {
    host = await HostSession.start(makeProfile("startup"));
  });
  after(async () => host?.quit());

  test("the first screen's mark is set once its main button is there", async () => {
    await host.waitFor(
      () => performance.getEntriesByName("first-screen-usable").length > 0,
    );
    const button = await host.execute(() =>
      document
        .querySelector("[data-route=welcome] button.primary")
        ?.textContent.trim(),
    );
    assert.equal(button, "Create New Wallet");
  });

  test("the bundle ships exactly the WebAssembly modules its code loads, and they load", async () => {
    const shipped = readdirSync(join(dist, "wasm")).sort();
    const modules = [
      ...new Set(shipped.map((file) => file.replace(/\.(mjs|wasm)$/, ""))),
    ];
    assert.deepEqual(
      shipped,
      modules.flatMap((name) => [`${name}.mjs`, `${name}.wasm`]).sort(),
    );
    const named = new Set();
    for (const file of readdirSync(dist).filter((f) => f.endsWith(".js"))) {
      const code = readFileSync(join(dist, file), "utf8");
      for (const [name] of code.matchAll(/quillory_\w+_wasm/g)) named.add(name);
    }
    assert.deepEqual([...named].sort(), modules.sort());

    const answer = await host.executeAsync(async () => {
      const engine = await import("/assets/vault-engine.js");
      const reply = await engine.handleVaultMessage({
        type: "vault:generateKey",
      });
      return reply.success;
    });
    assert.equal(answer.value, true);
  });
});
