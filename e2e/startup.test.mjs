import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile, repoRoot } from "./lib/webdriver.mjs";

const dist = join(repoRoot, "ui/dist/assets");

/** The entry script and every chunk it imports statically: the code the first screen waits for. */
function entryClosure() {
  const page = readFileSync(join(repoRoot, "ui/dist/index.html"), "utf8");
  const pending = [
    ...page.matchAll(/<script[^>]* src="\/assets\/([^"]+\.js)"/g),
  ].map(([, file]) => file);
  const closure = new Set();
  while (pending.length > 0) {
    const file = pending.pop();
    if (closure.has(file)) continue;
    closure.add(file);
    const code = readFileSync(join(dist, file), "utf8");
    // `import(...)` is on-demand; only `import "..."` and `... from "..."` are loaded up front.
    for (const [, imported] of code.matchAll(
      /(?:\bfrom|\bimport)\s*"\.\/([\w.-]+\.js)"/g,
    ))
      pending.push(imported);
  }
  return closure;
}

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

  test("the first screen's code leaves the chain client and the other screens to later chunks", () => {
    const closure = entryClosure();
    const upFront = [...closure]
      .map((file) => readFileSync(join(dist, file), "utf8"))
      .join("\n");
    // The provider's gRPC service (its generated protobuf code), the QR encoder, and the
    // screens behind the lock.
    assert.doesNotMatch(upFront, /nockchain\.public\.v2/);
    assert.doesNotMatch(upFront, /qrToImageData/);
    assert.doesNotMatch(upFront, /dash-title|send-title|receive-title/);
    const later = readdirSync(dist).filter(
      (file) => file.endsWith(".js") && !closure.has(file),
    );
    assert.ok(later.length > 0);
    assert.ok(
      later.some((file) =>
        /nockchain\.public\.v2/.test(readFileSync(join(dist, file), "utf8")),
      ),
    );
  });

  test("the host serves every file of the interface build as built", async () => {
    const files = readdirSync(dist, { recursive: true, withFileTypes: true })
      .filter((entry) => entry.isFile())
      .map((entry) =>
        join(entry.parentPath, entry.name).slice(dist.length + 1),
      );
    const served = await host.executeAsync(async (names) => {
      const sizes = {};
      for (const name of names) {
        const response = await fetch(`/assets/${name}`);
        sizes[name] = response.ok
          ? (await response.arrayBuffer()).byteLength
          : -response.status;
      }
      return sizes;
    }, files);
    const expected = Object.fromEntries(
      files.map((name) => [name, readFileSync(join(dist, name)).byteLength]),
    );
    assert.deepEqual(served.value, expected);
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
