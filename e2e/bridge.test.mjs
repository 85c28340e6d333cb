import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile } from "./lib/webdriver.mjs";

// The default build's provider origin (cmake/ReleaseSettings.cmake): the local devnet's address.
const PROVIDER_PORT = 27100;

describe("HTTP bridge and link opener in the real host", () => {
  let host;
  let server;
  const hits = [];
  before(async () => {
    server = createServer((request, response) => {
      hits.push(request.url);
      if (request.url === "/redirect") {
        response.writeHead(302, { location: "/elsewhere" }).end();
      } else if (request.url === "/empty") {
        response.writeHead(204).end();
      } else if (request.url === "/cafe") {
        // A reason phrase in Latin-1, which is not valid UTF-8.
        request.socket.end(
          Buffer.from(
            "HTTP/1.1 200 Caf\xE9\r\ncontent-length: 2\r\nconnection: close\r\n\r\nok",
            "latin1",
          ),
        );
      } else {
        response
          .writeHead(200, { "content-type": "text/plain" })
          .end(`echo ${request.method}`);
      }
    });
    await new Promise((done) =>
      server.listen(PROVIDER_PORT, "127.0.0.1", done),
    );
    host = await HostSession.start(makeProfile("bridge"));
  });
  after(async () => {
    await host?.quit();
    server?.close();
  });

  test("a cross-origin request to the provider goes through the bridge, redirects unfollowed", async () => {
    const answer = await host.executeAsync(async (port) => {
      const redirect = await fetch(`http://127.0.0.1:${port}/redirect`);
      const echo = await fetch(`http://127.0.0.1:${port}/echo`, {
        method: "POST",
        body: "x",
      });
      return {
        status: redirect.status,
        location: redirect.headers.get("location"),
        echo: await echo.text(),
      };
    }, PROVIDER_PORT);
    assert.deepEqual(answer.value, {
      status: 302,
      location: "/elsewhere",
      echo: "echo POST",
    });
    assert.deepEqual(hits.slice(0, 2), ["/redirect", "/echo"]);
  });

  test("answers without a body never strand a connection", async () => {
    const answer = await host.executeAsync(async (port) => {
      const statuses = [];
      for (let i = 0; i < 3; i++)
        statuses.push((await fetch(`http://127.0.0.1:${port}/empty`)).status);
      const fourth = await fetch(`http://127.0.0.1:${port}/echo`);
      return { statuses, fourth: await fourth.text() };
    }, PROVIDER_PORT);
    assert.deepEqual(answer.value, {
      statuses: [204, 204, 204],
      fourth: "echo GET",
    });
  });

  test("a reason phrase that is not UTF-8 reaches the page repaired, and the host stays up", async () => {
    const answer = await host.executeAsync(async (port) => {
      const response = await fetch(`http://127.0.0.1:${port}/cafe`);
      return {
        status: response.status,
        statusText: response.statusText,
        text: await response.text(),
      };
    }, PROVIDER_PORT);
    assert.deepEqual(answer.value, {
      status: 200,
      statusText: "Caf?",
      text: "ok",
    });
    const after = await host.executeAsync(
      async (port) => (await fetch(`http://127.0.0.1:${port}/echo`)).text(),
      PROVIDER_PORT,
    );
    assert.equal(after.value, "echo GET");
  });

  test("a request outside the allow-list fails without reaching the network", async () => {
    const before = hits.length;
    const answer = await host.executeAsync(async () => {
      await fetch("https://example.invalid/steal");
    });
    assert.match(answer.error, /not allowed/);
    assert.equal(hits.length, before);
  });

  test("opening a link outside the opener's list raises the desktop error", async () => {
    const answer = await host.executeAsync(
      () =>
        new Promise((done) => {
          window.addEventListener(
            "desktop-error",
            (event) => done(event.detail),
            { once: true },
          );
          window.open("https://example.invalid/phish");
        }),
    );
    assert.match(answer.value, /^Unable to open link: URL not allowed/);
  });
});
