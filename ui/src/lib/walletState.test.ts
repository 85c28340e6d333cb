import { beforeEach, describe, expect, test, vi } from "vitest";
import { startInactivityLock, CHECK_INTERVAL_MS } from "./inactivity";
import { ManualClock, memoryWalletFile } from "./testing";
import { WalletState } from "./walletState.svelte";
import { summaryToWallet, type Wallet } from "./wallet";

let file: Map<string, unknown>;
let clock: ManualClock;
let state: WalletState;

beforeEach(() => {
  file = memoryWalletFile();
  clock = new ManualClock();
  state = new WalletState(clock);
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});

const vaultWallet = (nickname: string, address: string) =>
  summaryToWallet({ nickname, publicKey: address }, 1);

describe("walletState", () => {
  test("saved state never holds secrets, and is read back with every wallet locked", async () => {
    state.setWallets([
      {
        ...vaultWallet("Main", "a"),
        seedPhrase: "w ".repeat(24),
        privateKey: "p",
      },
    ]);
    state.unlock();
    await state.saveToStorage();
    expect(JSON.stringify(file.get("walletState"))).not.toMatch(
      /seedPhrase|privateKey/,
    );

    const again = new WalletState(clock);
    await again.loadFromStorage();
    expect(again.isLocked).toBe(true);
    expect(again.activeWallet?.id).toBe("vault-Main");
  });

  test("a merge after unlock keeps balances, drops vanished software wallets and saves", async () => {
    state.setWallets([
      { ...vaultWallet("Main", "a"), balance: 5 },
      vaultWallet("Gone", "g"),
      { ...vaultWallet("x", "w"), id: "wallet-3", watchOnly: true },
    ]);
    state.selectWallet("vault-Gone");
    await state.mergeVault([vaultWallet("Main", "a")]);
    expect(state.wallets.map((w) => [w.id, w.balance])).toEqual([
      ["vault-Main", 5],
      ["wallet-3", 0],
    ]);
    expect(state.activeWallet?.id).toBe("vault-Main");
    expect(state.isLocked).toBe(false);
    const saved = file.get("walletState") as { wallets: Wallet[] };
    expect(saved.wallets).toHaveLength(2);
  });

  test("watching an address twice selects the first wallet instead of adding one", async () => {
    const first = await state.importWatchOnlyAddress("addr", "");
    clock.advance(5);
    await state.importWatchOnlyAddress("other", "Two");
    const again = await state.importWatchOnlyAddress("addr", "Another");
    expect(again.id).toBe(first.id);
    expect(state.wallets.map((w) => w.name)).toEqual(["Wallet", "Two"]);
    expect(state.activeWallet?.id).toBe(first.id);
  });

  test.each([
    "",
    "not an address",
    "0OIl",
    "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jtx",
  ])("watching %j is refused as an invalid address", async (text) => {
    await expect(state.importWatchOnlyAddress(text)).rejects.toThrow(
      "Invalid address format",
    );
    expect(state.wallets).toEqual([]);
  });

  test("the default watch-only name is numbered when a wallet already has it", async () => {
    await state.importWatchOnlyAddress("a");
    clock.advance(5);
    await state.importWatchOnlyAddress("b");
    expect(state.wallets.map((w) => w.name)).toEqual([
      "Watch-Only Wallet",
      "Watch-Only Wallet 2",
    ]);
  });

  test("deleting the active wallet activates the first remaining one", async () => {
    state.setWallets([
      vaultWallet("A", "a"),
      vaultWallet("B", "b"),
      vaultWallet("C", "c"),
    ]);
    state.selectWallet("vault-B");
    await state.deleteWallet("vault-B");
    expect(state.activeWallet?.id).toBe("vault-A");
    await state.renameWallet("vault-A", "main");
    expect(state.activeWallet?.name).toBe("main");
  });

  test("user input is saved at most once every ten seconds", async () => {
    const saves = vi.fn();
    file.set = ((set) =>
      function (this: Map<string, unknown>, k: string, v: unknown) {
        if (k === "walletState") saves();
        return set.call(this, k, v);
      })(file.set);
    for (let i = 0; i < 20; i++) {
      state.noteActivity();
      clock.advance(1000);
    }
    await new Promise((done) => setTimeout(done, 0));
    expect(saves).toHaveBeenCalledTimes(2);
    expect(state.lastActivityTime).toBe(clock.now() - 1000);
  });
});

describe("inactivity lock", () => {
  function running(minutes: number) {
    const locked: number[] = [];
    const target = new EventTarget();
    const stop = startInactivityLock(
      {
        clock,
        onInput: () => state.noteActivity(),
        check: async () => {
          if (state.checkAutoLock(minutes)) locked.push(clock.now());
        },
      },
      target,
    );
    return { locked, target, stop };
  }

  test("one minute locks between 60 and 90 seconds after the last input", async () => {
    state.unlock();
    const { locked, target, stop } = running(1);
    clock.advance(12_345);
    target.dispatchEvent(new Event("keydown"));
    const lastInput = clock.now();
    clock.advance(200_000);
    stop();
    expect(locked).toHaveLength(1);
    const after = locked[0]! - lastInput;
    expect(after).toBeGreaterThan(60_000);
    expect(after).toBeLessThanOrEqual(60_000 + CHECK_INTERVAL_MS);
    expect(state.isLocked).toBe(true);
  });

  test("zero never locks", () => {
    state.unlock();
    const { locked, stop } = running(0);
    clock.advance(24 * 3600_000);
    stop();
    expect(locked).toEqual([]);
    expect(state.isLocked).toBe(false);
  });
});
