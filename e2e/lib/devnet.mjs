// The local provider that the end-to-end tests run against, on the default build's provider
// origin, with every line it logs kept for the tests to read.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "./webdriver.mjs";

// The default build's provider origin (cmake/ReleaseSettings.cmake).
export const PROVIDER = "http://127.0.0.1:27100";
const DEVNET = join(repoRoot, "build/bin/quillory-devnet");

/** The devnet, and every line it logged (a time, then one line per request: "POST /path -> status"). */
export async function startDevnet(dataDir) {
  if (!existsSync(DEVNET)) throw new Error(`missing ${DEVNET}: run make build`);
  const child = spawn(
    DEVNET,
    ["--port", "27100", "--data", dataDir, "--price", "0.5"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const log = [];
  let rest = "";
  child.stdout.on("data", (chunk) => {
    const lines = (rest + chunk.toString()).split("\n");
    rest = lines.pop();
    log.push(...lines);
  });
  await new Promise((ready, fail) => {
    child.once("exit", (code) =>
      fail(new Error(`devnet exited ${code} (is port 27100 taken?)`)),
    );
    const check = setInterval(() => {
      if (log.some((line) => line.includes("listening on"))) {
        clearInterval(check);
        ready();
      }
    }, 20);
  });
  return { child, log };
}

/** One of the devnet's own control requests (faucet, mine, knobs); its JSON answer. */
export async function devnet(path, body) {
  const answer = await fetch(PROVIDER + path, {
    method: "POST",
    body: JSON.stringify(body),
  });
  const text = await answer.text();
  assert.equal(answer.status, 200, text);
  return JSON.parse(text);
}
