import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { spawnSync } from "node:child_process";
import { HostSession, hostBinary, makeProfile } from "./lib/webdriver.mjs";

describe("updater commands of a build without an updater key", () => {
  let host;
  before(async () => {
    host = await HostSession.start(makeProfile("updates"));
  });
  after(async () => host?.quit());

  test("a check answers disabled, and installing refuses", async () => {
    const checked = await host.invoke("desktop_update_check", {});
    assert.deepEqual(checked.value, {
      phase: "disabled",
      version: null,
      downloaded: 0,
      total: null,
      error: null,
    });
    assert.equal(
      (await host.invoke("desktop_update_status", {})).value.phase,
      "disabled",
    );
    assert.equal(
      (await host.invoke("desktop_update_install", {})).error,
      "No verified update is ready",
    );
    await host.invoke("hardware_protect_update", { active: true });
    try {
      assert.equal(
        (await host.invoke("desktop_update_install", {})).error,
        "Wait for the active update to finish",
      );
    } finally {
      await host.invoke("hardware_protect_update", { active: false });
    }
  });
});

describe("a quillory: link on the command line", () => {
  test("hands its request to the interface, which takes it off the address", async () => {
    const host = await HostSession.start(makeProfile("handoff"), {
      hostArgs: ["quillory://open?handoff=1&action=jam&b64=AAE"],
    });
    try {
      await host.waitFor(() => document.readyState === "complete");
      const stored = await host.execute(() =>
        localStorage.getItem("handoffRequest"),
      );
      assert.match(stored ?? "", /jam/);
      assert.equal(await host.url(), "quillory://app/index.html");
    } finally {
      await host.quit();
    }
  });
});

describe("a second launch of the program", () => {
  test("hands its link to the running program and ends", async () => {
    const profile = makeProfile("second-launch");
    const host = await HostSession.start(profile);
    try {
      await host.waitFor(() => document.readyState === "complete");
      const launched = spawnSync(
        hostBinary,
        ["quillory://open?handoff=1&action=jam&b64=AAE"],
        {
          env: {
            ...process.env,
            XDG_DATA_HOME: profile.dataHome,
            XDG_CACHE_HOME: profile.cacheHome,
          },
          timeout: 20000,
          encoding: "utf8",
        },
      );
      assert.equal(launched.status, 0, launched.stderr);
      const stored = await host.waitFor(() =>
        localStorage.getItem("handoffRequest"),
      );
      assert.deepEqual(JSON.parse(stored), {
        action: "jam",
        jam: "AAE",
        toSign: false,
      });
      // The page was not reloaded for it: the address is the plain start address.
      assert.equal(await host.url(), "quillory://app/index.html");
    } finally {
      await host.quit();
    }
  });
});
