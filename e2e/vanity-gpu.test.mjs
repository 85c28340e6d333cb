// The GPU pipelines in Debian's headless Chromium on its SwiftShader WebGPU adapter, checked
// against the CPU search module bit for bit: the self-tests, digest parity for a few hundred
// candidates of each pipeline, the wiping of the secret buffers, a whole search that finds a
// verified match, and a search whose GPU digest is altered, which must be refused with its key
// document wiped. The page (ui/src/vanity/testing/gpu-check) is built here and served on the
// loopback address; it posts its report back. The phrase rate is printed for the record.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { after, before, describe, test } from "node:test";
import { repoRoot } from "./lib/webdriver.mjs";

const CHROMIUM = "/usr/bin/chromium";
const PAGE_DIR = join(repoRoot, "build/gpu-check");
const REPORT_TIMEOUT_MS = 20 * 60 * 1000;
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".wgsl": "text/plain",
  ".bin": "application/octet-stream",
};
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
  "--enable-unsafe-webgpu",
  "--enable-features=Vulkan",
  "--use-vulkan=swiftshader",
  "--use-webgpu-adapter=swiftshader",
];

function buildPage() {
  execFileSync(
    "node_modules/.bin/vite",
    ["build", "--config", "vite.gpu-check.config.ts"],
    { cwd: join(repoRoot, "ui"), stdio: ["ignore", "ignore", "inherit"] },
  );
}

// Serves the page's folder and resolves with the first report posted to /result.
function servePage() {
  let deliver;
  const report = new Promise((resolve) => (deliver = resolve));
  const server = createServer((req, res) => {
    if (req.method === "POST" && req.url === "/result") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        res.end();
        deliver(JSON.parse(body));
      });
      return;
    }
    const path = normalize(
      decodeURIComponent(new URL(req.url, "http://x").pathname),
    );
    const file = join(PAGE_DIR, path === "/" ? "index.html" : path);
    if (!file.startsWith(PAGE_DIR) || !existsSync(file)) {
      res.statusCode = 404;
      res.end();
      return;
    }
    res.setHeader(
      "content-type",
      TYPES[extname(file)] ?? "application/octet-stream",
    );
    res.end(readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ server, report })),
  );
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`${what} took over ${ms / 1000} s`)),
      ms,
    );
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

describe("GPU pipelines on SwiftShader", () => {
  let server;
  let browser;
  let report;
  // Kept under build/ and cleared before each run: Chromium's helper processes may still be
  // writing to it for a moment after the browser has gone.
  const profile = join(repoRoot, "build/gpu-check-profile");

  before(async () => {
    assert.ok(
      existsSync(CHROMIUM),
      `${CHROMIUM} is missing: run scripts/setup.sh`,
    );
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    buildPage();
    const served = await servePage();
    server = served.server;
    const url = `http://127.0.0.1:${server.address().port}/`;
    browser = spawn(
      CHROMIUM,
      [...CHROMIUM_FLAGS, `--user-data-dir=${profile}`, url],
      {
        stdio: ["ignore", "ignore", "ignore"],
      },
    );
    const exited = new Promise((_, reject) =>
      browser.on("exit", (code) =>
        reject(new Error(`Chromium exited (${code}) before reporting`)),
      ),
    );
    exited.catch(() => {}); // Chromium is killed once the report is in
    report = await withTimeout(
      Promise.race([served.report, exited]),
      REPORT_TIMEOUT_MS,
      "the GPU check page",
    );
  });

  after(async () => {
    if (browser && browser.exitCode === null && browser.signalCode === null) {
      const gone = new Promise((resolve) => browser.once("exit", resolve));
      try {
        process.kill(-browser.pid, "SIGTERM");
      } catch {
        browser.kill();
      }
      await gone;
    }
    server?.close();
  });

  test("the adapter is SwiftShader", () => {
    assert.match(String(report.adapter), /swiftshader/i);
  });

  for (const name of [
    "phrase pipeline compiles",
    "phrase self-test",
    "phrase digest parity",
    "CPU module reference rate",
    "phrase search finds a verified match",
    "altered phrase digest is refused",
    "point pipeline compiles",
    "point self-test",
    "point digest parity",
    "point search finds a verified match",
  ]) {
    test(name, () => {
      const step = report.steps.find((s) => s.name === name);
      assert.ok(
        step,
        `the page did not run "${name}": ${JSON.stringify(report.steps)}`,
      );
      assert.ok(step.ok, step.detail);
      console.log(`${name}: ${step.detail}`);
    });
  }

  test("the phrase rate is recorded", () => {
    assert.ok(report.phraseCandidates >= 256);
    console.log(
      `SwiftShader phrase pipeline: ${report.phraseRate.toFixed(1)} candidates/s ` +
        `(${report.phraseCandidates} candidates in ${report.phraseSeconds.toFixed(1)} s); ` +
        `CPU module in the same page: ${report.cpuRate.toFixed(1)} candidates/s ` +
        `(GPU / CPU = ${(report.phraseRate / report.cpuRate).toFixed(2)})`,
    );
  });
});
