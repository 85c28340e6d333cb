import { afterEach, describe, expect, it, vi } from "vitest";
import { setHostChannel } from "../desktop/invoke";
import {
  AppUpdatesStore,
  CHECK_FAILED,
  LOCK_FAILED,
  type UpdateStatus,
} from "./appUpdates.svelte";

const status = (over: Partial<UpdateStatus>): UpdateStatus => ({
  phase: "",
  version: null,
  downloaded: 0,
  total: null,
  error: null,
  ...over,
});

function store(lockOk = true, firmware = false) {
  return new AppUpdatesStore({
    lockEverything: vi.fn(async () => lockOk),
    firmwareInstalling: () => firmware,
  });
}

afterEach(() => setHostChannel(null));

describe("app updates store", () => {
  it("adopts the check's status and shows download progress", async () => {
    setHostChannel(async (command) => {
      expect(command).toBe("desktop_update_check");
      return status({
        phase: "ready",
        version: "1.4.0",
        downloaded: 50,
        total: 200,
      });
    });
    const updates = store();
    await updates.check();
    expect(updates.status.phase).toBe("ready");
    expect(updates.percent).toBe(25);
    expect(updates.checkPending).toBe(false);
  });

  it("turns a failed call into the check-failed error", async () => {
    setHostChannel(async () => {
      throw new Error("channel closed");
    });
    const updates = store();
    await updates.check();
    expect(updates.status).toEqual(
      status({ phase: "error", error: CHECK_FAILED }),
    );
  });

  it("ignores a second check while one is pending", async () => {
    let calls = 0;
    let finish: (value: UpdateStatus) => void = () => {};
    setHostChannel(() => {
      calls += 1;
      return new Promise((resolve) => (finish = resolve));
    });
    const updates = store();
    const first = updates.check();
    await updates.check();
    finish(status({ phase: "current" }));
    await first;
    expect(calls).toBe(1);
    expect(updates.status.phase).toBe("current");
  });

  it("does not install when the vault cannot be locked", async () => {
    const commands: string[] = [];
    setHostChannel(async (command) => {
      commands.push(command);
      return null;
    });
    const updates = store(false);
    await updates.install();
    expect(commands).toEqual([]);
    expect(updates.installError).toBe(LOCK_FAILED);
    expect(updates.installing).toBe(false);
  });

  it("shows the host's install failure and adopts a fresh status", async () => {
    setHostChannel(async (command) => {
      if (command === "desktop_update_install")
        throw new Error("Wait for the active update to finish");
      return status({
        phase: "error",
        error: "Wait for the active update to finish",
      });
    });
    const updates = store();
    await updates.install();
    expect(updates.installing).toBe(false);
    expect(updates.installError).toBe("Wait for the active update to finish");
    expect(updates.status.phase).toBe("error");
  });

  it("does nothing during a firmware installation", async () => {
    const commands: string[] = [];
    setHostChannel(async (command) => {
      commands.push(command);
      return null;
    });
    const updates = store(true, true);
    await updates.install();
    expect(commands).toEqual([]);
    expect(updates.installing).toBe(false);
  });
});
