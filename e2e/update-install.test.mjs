// The updater end to end in the real host: an older build (scripts/update-test-host.sh: version
// 1.3.0, the tests' release key, the local release server on a fixed port) finds the current
// build's package on the release server, downloads it with progress, installs it into a scratch
// dpkg root on "Restart to update", and comes back as the new version. Screenshots of the panel
// and the install overlay in both themes go to build/e2e-screenshots/.
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readlinkSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import {
  HostSession,
  makeProfile,
  repoRoot,
  walletFile,
} from "./lib/webdriver.mjs";

// Fixed by the older build's compiled-in update origin.
const PORT = 27183;
const OLD_HOST = join(repoRoot, "build/update-e2e/bin/quillory");
const RELEASE_TOOL = join(repoRoot, "build/bin/quillory-release");
const NEW_VERSION = "1.3.1";

/** Publishes the current build's .deb as release 1.3.1 and serves it, slowed to show progress. */
async function startReleaseServer(work) {
  execFileSync(join(repoRoot, "tools/release/make-test-ca.sh"), [
    join(work, "tls"),
  ]);
  execFileSync(
    "cpack",
    [
      "-G",
      "DEB",
      "--config",
      join(repoRoot, "build/native/CPackConfig.cmake"),
      "-B",
      join(work, "package"),
    ],
    { stdio: "ignore" },
  );
  const deb = readdirSync(join(work, "package")).find((name) =>
    name.endsWith(".deb"),
  );
  execFileSync(RELEASE_TOOL, [
    "app-update",
    "--package",
    join(work, "package", deb),
    "--version",
    NEW_VERSION,
    "--secret-key",
    join(repoRoot, "tests/updates/data/release.key"),
    "--origin",
    `https://127.0.0.1:${PORT}`,
    "--out",
    join(work, "www"),
  ]);
  const server = spawn(
    RELEASE_TOOL,
    [
      "serve",
      "--root",
      join(work, "www"),
      "--cert",
      join(work, "tls/server.pem"),
      "--key",
      join(work, "tls/server.key"),
      "--port",
      String(PORT),
      // About eight seconds for the whole package: long enough to watch it arrive.
      "--rate",
      String(Math.ceil(statSync(join(work, "package", deb)).size / 8)),
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  await new Promise((listening, failed) => {
    server.stdout.once("data", listening);
    server.once("exit", (code) =>
      failed(new Error(`release server ended (${code})`)),
    );
  });
  return server;
}

/** An empty dpkg database: the scratch root the older build installs into. */
function makeInstallRoot(work) {
  const root = join(work, "root");
  mkdirSync(join(root, "var/lib/dpkg/updates"), { recursive: true });
  mkdirSync(join(root, "var/lib/dpkg/info"), { recursive: true });
  writeFileSync(join(root, "var/lib/dpkg/status"), "");
  return root;
}

/** A watch-only wallet, so that the settings screen is open to the user. */
function seedWatchOnlyWallet(profile) {
  const wallet = {
    id: "wallet-1",
    name: "Watch-Only Wallet",
    addresses: ["watched"],
    currentAddressIndex: 0,
    balance: 0,
    watchOnly: true,
    createdAt: 1,
    lastUsed: 1,
  };
  mkdirSync(dirname(walletFile(profile)), { recursive: true });
  writeFileSync(
    walletFile(profile),
    JSON.stringify({
      walletState: {
        wallets: [wallet],
        activeWallet: wallet,
        lastActivityTime: Date.now(),
      },
    }),
  );
}

async function shots(host, name) {
  for (const theme of ["light", "dark"]) {
    await host.execute((value) => {
      document.documentElement.dataset.theme = value;
      document.querySelector("[data-testid=app]").dataset.theme = value;
    }, theme);
    await sleep(150);
    await host.screenshot(`updates-${name}-${theme}`);
  }
}

describe("an older build updates itself from the release server", () => {
  let work;
  let server;
  let host;
  let restartedPid;
  let profile;
  let root;
  before(async () => {
    if (!existsSync(OLD_HOST))
      throw new Error(
        `${OLD_HOST} is missing: run scripts/update-test-host.sh (make test-e2e does)`,
      );
    work = mkdtempSync(join(tmpdir(), "quillory-e2e-release-"));
    server = await startReleaseServer(work);
  });
  after(async () => {
    await host?.quit();
    if (restartedPid) {
      try {
        process.kill(restartedPid, "SIGTERM");
      } catch {
        // already gone
      }
    }
    server?.kill("SIGTERM");
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test("download with progress, ready, restart into the new version", async () => {
    profile = makeProfile("update-install");
    seedWatchOnlyWallet(profile);
    root = makeInstallRoot(work);
    host = await HostSession.start(profile, {
      binary: OLD_HOST,
      extraEnv: {
        QUILLORY_UPDATE_CA_FILE: join(work, "tls/ca.pem"),
        QUILLORY_UPDATE_INSTALL_ROOT: root,
      },
    });
    // WebKit reports the version it was given without a zero micro number.
    assert.equal(host.capabilities.browserVersion, "1.3");
    await host.waitFor(
      () =>
        document.querySelector("[data-testid=app]")?.dataset.route ===
        "dashboard",
    );
    await host.execute(() =>
      [...document.querySelectorAll("button")]
        .find((b) => b.textContent.trim() === "Settings")
        .click(),
    );

    // The shell's first check is downloading; the panel follows it by polling the status.
    const progress = await host.waitFor(
      () =>
        /Downloading update · \d+%/.exec(
          document.querySelector("[data-testid=app-updates]")?.textContent,
        )?.[0],
      { timeout: 20000, args: [] },
    );
    assert.match(progress, /Downloading update · \d+%/);
    assert.equal(
      await host.execute(
        () =>
          document.querySelector("progress[aria-label='App update download']")
            ?.max,
      ),
      100,
    );
    await shots(host, "downloading");
    await host.waitFor(
      () =>
        document
          .querySelector("[data-testid=app-updates]")
          ?.textContent.includes("Version 1.3.1 is ready."),
      {
        timeout: 60000,
      },
    );
    await shots(host, "ready");

    const pid = host.hostPid();
    await host.execute(() =>
      [...document.querySelectorAll("button")]
        .find((b) => b.textContent.trim() === "Restart to update")
        .click(),
    );
    // The overlay lasts as long as dpkg runs: shots as fast as they come, while it is there.
    for (const theme of ["dark", "light"]) {
      await host
        .execute((value) => {
          document.documentElement.dataset.theme = value;
          document.querySelector("[data-testid=app]").dataset.theme = value;
          return document.querySelector("[role=alertdialog]") !== null;
        }, theme)
        .then(
          (shown) => shown && host.screenshot(`updates-installing-${theme}`),
        )
        .catch(() => undefined);
    }

    // The same process now runs the installed program.
    const installed = join(root, "usr/bin/quillory");
    const deadline = Date.now() + 60000;
    while (readlinkSync(`/proc/${pid}/exe`) !== installed) {
      if (Date.now() > deadline) {
        const status = await host.invoke("desktop_update_status", {});
        const panel = await host.execute(
          () =>
            document.querySelector("[data-testid=app-updates]")?.textContent,
        );
        throw new Error(
          `the host did not restart into the update: ${JSON.stringify(status)} ${panel}`,
        );
      }
      await sleep(200);
    }
    restartedPid = pid;
    await host.detach();
    host = await HostSession.attach(profile, pid);
    assert.equal(host.capabilities.browserVersion, NEW_VERSION);
    await host.waitFor(() => document.readyState === "complete");
  });

  /** The environment of a desktop session that has the package installed in the scratch root. */
  const desktopSession = () => ({
    ...process.env,
    XDG_DATA_HOME: profile.dataHome,
    XDG_CACHE_HOME: profile.cacheHome,
    XDG_DATA_DIRS: join(root, "usr/share"),
    PATH: `${join(root, "usr/bin")}:${process.env.PATH}`,
  });

  test("the URL handler hands a link to the running program", async () => {
    assert.ok(restartedPid, "needs the restarted program");
    // What Debian's desktop-file-utils trigger does after installing a desktop entry.
    execFileSync("update-desktop-database", [
      join(root, "usr/share/applications"),
    ]);
    execFileSync(
      "gio",
      ["open", "quillory://open?handoff=1&action=jam&b64=AAE"],
      {
        env: desktopSession(),
        stdio: "ignore",
      },
    );
    await host.waitFor(
      () =>
        document.querySelector("[data-testid=app]")?.dataset.route === "jam",
    );
    // The program started by the handler handed the link over and ended: one program runs.
    assert.deepEqual(programsRunning(join(root, "usr/bin/quillory")), [
      restartedPid,
    ]);
  });

  test("the menu entry starts the program", async () => {
    assert.ok(restartedPid, "needs the restarted program");
    await host.quit();
    host = null;
    process.kill(restartedPid, "SIGTERM");
    await waitUntil(
      () => programsRunning(join(root, "usr/bin/quillory")).length === 0,
    );
    restartedPid = null;
    execFileSync(
      "gio",
      [
        "launch",
        join(root, "usr/share/applications/io.vorn.quillory.desktop.desktop"),
      ],
      { env: desktopSession(), stdio: "ignore" },
    );
    const installed = join(root, "usr/bin/quillory");
    await waitUntil(() => programsRunning(installed).length === 1);
    [restartedPid] = programsRunning(installed);
    // Its window opens; closing it ends the program.
    const closer = join(repoRoot, "build/native/tests/x-close-request");
    await waitUntil(() => {
      if (programsRunning(installed).length === 0) return true;
      spawnSync(closer, ["Quillory"], { stdio: "ignore" });
      return false;
    }, 30000);
    restartedPid = null;
  });
});

/** The processes running the program at `path`. */
function programsRunning(path) {
  return readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .filter((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/exe`) === path;
      } catch {
        return false;
      }
    })
    .map(Number);
}

async function waitUntil(condition, timeout = 20000) {
  const deadline = Date.now() + timeout;
  while (!condition()) {
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${condition}`);
    await sleep(200);
  }
}
