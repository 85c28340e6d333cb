import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { HostSession, makeProfile } from "./lib/webdriver.mjs";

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
    assert.equal((await host.invoke("desktop_update_status", {})).value.phase, "disabled");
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
      const stored = await host.execute(() => localStorage.getItem("handoffRequest"));
      assert.match(stored ?? "", /jam/);
      assert.equal(await host.url(), "quillory://app/index.html");
    } finally {
      await host.quit();
    }
  });
});
