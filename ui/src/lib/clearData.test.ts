import { expect, test, vi } from "vitest";
import { CLEAR_FAILED, clearAllData } from "./clearData";
import { MemoryStorage, memoryWalletFile } from "./testing";
import { storageClear } from "./storage";

function rig(wipeOk = true) {
  const file = memoryWalletFile();
  file.set("walletState", { wallets: [] });
  file.set("morvex_vault_v1", { data: "x" });
  file.set("morvex_rpc_keyproof_v1:[ctx]", "sealed");
  const local = new MemoryStorage();
  local.setItem("settings", "{}");
  local.setItem("addressBook", "[]");
  const reload = vi.fn();
  const deps = {
    wipeVault: async () => {
      if (wipeOk) file.delete("morvex_vault_v1");
      return { ok: wipeOk };
    },
    clearWalletFile: storageClear,
    local,
    reload,
  };
  return { file, local, reload, deps };
}

test("every key of the wallet file and of local storage is gone, then the page starts afresh", async () => {
  const { file, local, reload, deps } = rig();
  expect(await clearAllData(deps)).toBeNull();
  expect([...file.keys()]).toEqual([]);
  expect(local.length).toBe(0);
  expect(reload).toHaveBeenCalledOnce();
});

test("a failed wipe clears nothing else and does not reload", async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const { file, local, reload, deps } = rig(false);
  expect(await clearAllData(deps)).toBe(CLEAR_FAILED);
  expect(file.has("walletState")).toBe(true);
  expect(local.getItem("settings")).toBe("{}");
  expect(reload).not.toHaveBeenCalled();
  deps.wipeVault = async () => ({ ok: true });
  deps.clearWalletFile = async () => {
    throw new Error("Saved wallet data is unreadable.");
  };
  expect(await clearAllData(deps)).toBe(CLEAR_FAILED);
  expect(local.getItem("settings")).toBe("{}");
  expect(reload).not.toHaveBeenCalled();
});
