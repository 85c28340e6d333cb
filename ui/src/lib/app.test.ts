// The app's flows across screens (start-up, unlock, auto-lock, saving a new key) over the real
// stores, a wallet file in memory and a scripted vault (see ScriptedVault for why).
import { beforeEach, describe, expect, test, vi } from "vitest";
import { app, LOCK_FAILED, NOTHING_SAVED } from "./app.svelte";
import { developerPanel } from "./developerPanel.svelte";
import { CHECK_INTERVAL_MS } from "./inactivity";
import { setPendingWallet } from "./pendingKey";
import { router } from "./router.svelte";
import {
  ManualClock,
  MemoryStorage,
  ScriptedVault,
  memoryWalletFile,
} from "./testing";
import { summaryToWallet, type Wallet } from "./wallet";
import { deleteWallet, renameWallet } from "./walletActions";
import { walletState } from "./walletState.svelte";
import { err } from "../core/result";

const PASSWORD = "abcdefgh";
let vault: ScriptedVault;
let file: Map<string, unknown>;
let clock: ManualClock;

function page(search = "") {
  const target = new EventTarget() as EventTarget & Record<string, unknown>;
  target.location = { href: `quillory://app/index.html${search}` };
  target.history = { replaceState: () => undefined };
  target.localStorage = new MemoryStorage();
  vi.stubGlobal("window", target);
  vi.stubGlobal("localStorage", target.localStorage);
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  page();
  file = memoryWalletFile();
  vault = new ScriptedVault();
  vault.bind();
  clock = new ManualClock();
  app.clock = clock;
  app.notice = null;
  router.reset();
  walletState.setWallets([]);
  walletState.lock();
});

const vaultEntry = (nickname: string) =>
  summaryToWallet({ nickname, publicKey: `addr${nickname}` }, 1);
const watchEntry = (name: string): Wallet => ({
  ...vaultEntry(name),
  id: `wallet-${name}`,
  watchOnly: true,
});

function storeWallets(wallets: Wallet[], active = wallets[0]) {
  file.set("walletState", {
    wallets,
    activeWallet: active ?? null,
    lastActivityTime: 0,
  });
}

function lockedVault(nicknames: string[]) {
  Object.assign(vault, { exists: true, unlocked: false, password: PASSWORD });
  vault.wallets = nicknames.map((n) => ({
    nickname: n,
    publicKey: `addr${n}`,
    key: n,
  }));
}

describe("an unlock never ends on an empty dashboard", () => {
  test.each([
    ["no wallet at all", "welcome", []],
    ["a watch-only wallet", "dashboard", [watchEntry("Watched")]],
  ])("an empty vault with %s goes to %s", async (_, expected, stored) => {
    lockedVault([]);
    storeWallets(stored);
    await app.startUp();
    expect(router.currentRoute).toBe("lock-screen");
    expect(await app.unlock(PASSWORD)).toBeNull();
    expect(router.currentRoute).toBe(expected);
  });
});

describe("start-up without a vault", () => {
  test.each([
    [
      "a software and a watch-only wallet",
      "dashboard",
      [vaultEntry("Gone"), watchEntry("Watched")],
      ["wallet-Watched"],
    ],
    ["a software wallet only", "welcome", [vaultEntry("Gone")], []],
  ])(
    "with %s goes to %s and keeps only keyless wallets",
    async (_, route, stored, ids) => {
      storeWallets(stored);
      await app.startUp();
      expect(router.currentRoute).toBe(route);
      expect(walletState.wallets.map((w) => w.id)).toEqual(ids);
      expect(walletState.activeWallet?.id).toBe(ids[0]);
      const saved = file.get("walletState") as { wallets: Wallet[] };
      expect(saved.wallets.map((w) => w.id)).toEqual(ids);
    },
  );
});

describe("locking", () => {
  test("a failed auto-lock is shown and retried, never a lock screen over an open vault", async () => {
    lockedVault(["Main"]);
    storeWallets([vaultEntry("Main")]);
    await app.startUp();
    await app.unlock(PASSWORD);
    walletState.lastActivityTime = 0;
    vault.failing.set("lock", "storage unavailable");
    clock.advance(CHECK_INTERVAL_MS);
    await vi.waitFor(() => expect(app.notice).toBe(LOCK_FAILED));
    expect(router.currentRoute).toBe("dashboard");
    expect(walletState.isLocked).toBe(false);

    vault.failing.clear();
    clock.advance(CHECK_INTERVAL_MS);
    await vi.waitFor(() => expect(router.currentRoute).toBe("lock-screen"));
    expect(vault.unlocked).toBe(false);
  });

  test("every lock forgets the developer panel's secrets", async () => {
    Object.assign(developerPanel, {
      key: "phrase words",
      password: PASSWORD,
      generated: "generated words",
    });
    developerPanel.record({ label: "Export Wallet", time: "", answer: "seed" });
    app.enterLockScreen();
    expect(developerPanel.key).toBe("");
    expect(developerPanel.password).toBe("");
    expect(developerPanel.generated).toBe("");
    expect(developerPanel.results).toEqual([]);
  });

  test("a transaction handed in while locked waits for the unlock", async () => {
    page("?handoff=1&action=jam&jam=AAAA");
    lockedVault(["Main"]);
    storeWallets([vaultEntry("Main")]);
    await app.startUp();
    expect(router.currentRoute).toBe("lock-screen");
    await app.unlock(PASSWORD);
    expect(router.currentRoute).toBe("jam");
    expect(router.routeData).toEqual({ jam: "AAAA", toSign: false });
  });
});

describe("saving a new key", () => {
  test("with no key left to save it fails instead of reporting success", async () => {
    expect(await app.savePendingKey()).toEqual(err(NOTHING_SAVED));
  });

  test("the vault's reason for refusing reaches the caller", async () => {
    lockedVault(["Main"]);
    vault.unlocked = true;
    setPendingWallet({
      kind: "mnemonic",
      key: "Main",
      address: "",
      name: "Again",
    });
    expect(await app.savePendingKey()).toEqual(
      err(
        "Failed to save wallet to vault: wallet Main already uses that private key",
      ),
    );
  });
});

describe("renaming and deleting", () => {
  test.each([
    [
      "rename",
      () => renameWallet(walletState.wallets[0]!, "New"),
      "Failed to rename wallet: disk full",
    ],
    [
      "delete",
      () => deleteWallet(walletState.wallets[0]!),
      "Failed to delete wallet: disk full",
    ],
  ])(
    "a wallet file failing after the vault's %s is reported",
    async (_, action, text) => {
      lockedVault(["Main", "Other"]);
      vault.unlocked = true;
      vault.failing.set("renameWallet", "");
      walletState.setWallets([watchEntry("Main"), watchEntry("Other")]);
      memoryWalletFile();
      file = new Map();
      const { setHostChannel } = await import("../desktop/invoke");
      setHostChannel(async () => {
        throw new Error("disk full");
      });
      expect(await action()).toBe(text);
    },
  );
});
