import { describe, expect, test } from "vitest";
import {
  fromStored,
  parseStoredState,
  storedState,
  toStored,
} from "./persisted";
import {
  defaultWalletName,
  mergeVaultWallets,
  splitHardwareWallets,
  summaryToWallet,
  unusedName,
  watchOnlyEntry,
  type Wallet,
} from "./wallet";
import { pendingEntry } from "../chain/testing/pendingEntries";

const base = (fields: Partial<Wallet> & { id: string }): Wallet => ({
  name: fields.id,
  addresses: [],
  currentAddressIndex: 0,
  balance: 0,
  createdAt: 1,
  lastUsed: 1,
  ...fields,
});

describe("merging the vault's wallets", () => {
  const vault = [
    summaryToWallet(
      { nickname: "Main", publicKey: "addrMain", extendedPublicKey: "zpubM" },
      5,
    ),
    summaryToWallet({ nickname: "Fresh", publicKey: "addrFresh" }, 5),
  ];

  test("keeps fetched data of matching entries and takes the vault's identity", () => {
    const stored = [
      base({
        id: "vault-Old",
        name: "Old",
        addresses: ["addrMain"],
        balance: 700,
        notes: [1],
      }),
    ];
    const [main, fresh] = mergeVaultWallets(stored, vault);
    expect(main).toMatchObject({
      id: "vault-Main",
      name: "Main",
      addresses: ["addrMain"],
      masterPublicKey: "zpubM",
      balance: 700,
      notes: [1],
    });
    expect(fresh).toMatchObject({ id: "vault-Fresh", balance: 0 });
  });

  test.each([
    ["by id", { id: "vault-Main", name: "x", addresses: ["other"] }],
    ["by name", { id: "vault-x", name: "Main", addresses: ["other"] }],
    ["by first address", { id: "vault-x", name: "x", addresses: ["addrMain"] }],
  ])("a stored entry matches %s", (_, fields) => {
    const merged = mergeVaultWallets([base({ ...fields, balance: 9 })], vault);
    expect(merged[0]?.balance).toBe(9);
    expect(merged).toHaveLength(2);
  });

  test("drops software wallets gone from the vault and keeps keyless ones that do not collide", () => {
    const stored = [
      base({ id: "vault-Gone", addresses: ["addrGone"] }),
      base({ id: "wallet-1", addresses: ["addrWatched"], watchOnly: true }),
      base({ id: "wallet-2", addresses: ["addrFresh"], watchOnly: true }),
      base({
        id: "hardware-h",
        addresses: ["h"],
        watchOnly: true,
        hardware: {},
      }),
    ];
    const ids = mergeVaultWallets(stored, vault).map((w) => w.id);
    expect(ids).toEqual([
      "vault-Main",
      "vault-Fresh",
      "wallet-1",
      "hardware-h",
    ]);
  });
});

describe("keyless entries never merge into a vault wallet", () => {
  const vault = [summaryToWallet({ nickname: "Savings", publicKey: "v" }, 5)];
  test.each([
    ["watch-only", { id: "wallet-1", watchOnly: true }],
    ["hardware", { id: "hardware-h", watchOnly: true, hardware: {} }],
  ])(
    "a %s entry named like a vault wallet stays itself, renamed",
    (_, fields) => {
      const stored = base({
        ...fields,
        name: "Savings",
        addresses: ["w"],
        balance: 9,
      });
      const merged = mergeVaultWallets([stored], vault);
      expect(
        merged.map((w) => [
          w.id,
          w.name,
          w.addresses,
          w.balance,
          !!w.watchOnly,
        ]),
      ).toEqual([
        ["vault-Savings", "Savings", ["v"], 0, false],
        [fields.id, "Savings 2", ["w"], 9, true],
      ]);
    },
  );
});

describe("wallet names stay distinct", () => {
  test.each([
    ["Savings", [], "Savings"],
    ["Savings", ["Savings"], "Savings 2"],
    ["Savings", ["Savings", "Savings 2"], "Savings 3"],
    ["x".repeat(20), ["x".repeat(20)], "x".repeat(18) + " 2"],
  ])("%s among %j is %s", (name, taken, expected) => {
    expect(unusedName(name, new Set(taken))).toBe(expected);
  });

  test("watching under a name another wallet has is refused", () => {
    const list = [base({ id: "vault-Savings", name: "Savings" })];
    expect(() => watchOnlyEntry(list, "addr", "Savings", 7)).toThrow(
      "A wallet with this name already exists",
    );
  });
});

describe("device accounts stored with several addresses", () => {
  test("three addresses load as three wallets; pending transactions follow their sender", () => {
    const stored = base({
      id: "hardware-b",
      name: "Desk",
      addresses: ["a", "b", "c", "b"],
      currentAddressIndex: 1,
      hardware: { device: "x" },
      watchOnly: true,
      balance: 42,
      pendingTransactions: [
        Object.assign(pendingEntry({ txId: "1" }), { from: "a" }),
        Object.assign(pendingEntry({ txId: "2" }), { from: "b" }),
        pendingEntry({ txId: "3" }),
      ],
      unrecognisedPending: [{ txId: 4 }],
    });
    const split = splitHardwareWallets([stored]);
    expect(split.map((w) => [w.id, w.name, w.addresses, w.balance])).toEqual([
      ["hardware-a", "Desk · 1", ["a"], 0],
      ["hardware-b", "Desk", ["b"], 42],
      ["hardware-c", "Desk · 3", ["c"], 0],
    ]);
    expect(split.map((w) => w.pendingTransactions?.map((t) => t.txId))).toEqual(
      [["1"], ["2", "3"], []],
    );
    expect(split.map((w) => w.unrecognisedPending)).toEqual([
      undefined,
      [{ txId: 4 }],
      undefined,
    ]);
    expect(split.every((w) => w.watchOnly && w.hardware)).toBe(true);
  });

  test("a software wallet or a single address is left alone", () => {
    const software = base({ id: "vault-x", addresses: ["a", "b"] });
    const single = base({
      id: "hardware-a",
      addresses: ["a", "a"],
      hardware: {},
    });
    expect(splitHardwareWallets([software, single])).toEqual([
      software,
      single,
    ]);
  });
});

describe("names", () => {
  test.each([
    [[], "My Wallet"],
    [["My Wallet"], "My Wallet 2"],
    [["My Wallet", "My Wallet 3"], "My Wallet 4"],
    [["A", "My Wallet 3"], "My Wallet 4"],
  ])("default name after %j is %s", (names, expected) => {
    expect(defaultWalletName(names)).toBe(expected);
  });

  test("watch-only naming: trimmed, else the first free Wallet n, cut to 20 characters", () => {
    const list = [
      base({ id: "1", name: "Wallet" }),
      base({ id: "2", name: "Wallet 2" }),
    ];
    expect(watchOnlyEntry(list, "addr", "  ", 7).name).toBe("Wallet 3");
    expect(watchOnlyEntry(list, "addr", " Savings ", 7)).toMatchObject({
      id: "wallet-7",
      name: "Savings",
      watchOnly: true,
      addresses: ["addr"],
    });
    expect(watchOnlyEntry([], "addr", "x".repeat(30), 7).name).toHaveLength(20);
  });
});

describe("the stored form", () => {
  test("drops secrets at every depth and keeps bytes as blobArray", () => {
    const wallet = {
      ...base({ id: "vault-a" }),
      seedPhrase: "abandon ...",
      privateKey: "k",
      pendingTransactions: [
        { blob: new Uint8Array([1, 2, 255]), privateKey: "k" },
      ],
    };
    const stored = toStored({ wallets: [wallet], activeWallet: wallet });
    const text = JSON.stringify(stored);
    expect(text).not.toMatch(/seedPhrase|privateKey|abandon/);
    expect(text).toContain('"blobArray":[1,2,255]');
    const back = fromStored(stored) as {
      wallets: { pendingTransactions: { blob?: unknown }[] }[];
    };
    expect(back.wallets[0]?.pendingTransactions?.[0]?.blob).toEqual(
      new Uint8Array([1, 2, 255]),
    );
  });

  // The wallet file as it was written, and read back and saved again without any change made.
  const fileWith = (pendingTransactions: unknown) => {
    const wallet = {
      ...base({ id: "vault-a", addresses: ["A"] }),
      pendingTransactions,
    };
    return { wallets: [wallet], activeWallet: wallet, lastActivityTime: 5 };
  };
  const resaved = (file: unknown) =>
    JSON.parse(JSON.stringify(storedState(parseStoredState(file)))) as unknown;

  test("a valid pending entry round-trips unchanged and reads as a payment", () => {
    const entry = pendingEntry({ submissionStatus: "accepted" });
    const file = fileWith([entry]);
    const read = parseStoredState(file);
    expect(read.wallets[0]?.pendingTransactions).toEqual([entry]);
    expect(read.wallets[0]?.unrecognisedPending).toBeUndefined();
    expect(resaved(file)).toEqual(file);
  });

  test("damaged entries are not payments but go back into the file as they were", () => {
    const entry = pendingEntry({ txId: "GOOD" });
    const broken = [
      { txId: "NO-AMOUNT", fee: 1 },
      { ...pendingEntry({ txId: "WRONG" }), totalAmount: "5" },
      { ...pendingEntry({ txId: "BYTES" }), signedTx: { blobArray: [1, 2] } },
      "not an entry",
    ];
    const file = fileWith([broken[0], entry, ...broken.slice(1)]);
    const read = parseStoredState(file);
    expect(read.wallets[0]?.pendingTransactions).toEqual([entry]);
    expect(read.wallets[0]?.unrecognisedPending).toEqual(broken);
    expect(read.activeWallet?.pendingTransactions).toEqual([entry]);
    // The recognised entries first, then the others exactly as read.
    expect(resaved(file)).toEqual(fileWith([entry, ...broken]));
  });

  test("entries of the list that are not wallets are not shown but stay in the file", () => {
    const file = fileWith([]);
    const unreadable = [
      { id: 7, name: "Old", addresses: ["B"] },
      { ...base({ id: "vault-b" }), addresses: "B" },
      null,
    ];
    const damaged = {
      ...file,
      wallets: [unreadable[0], ...file.wallets, ...unreadable.slice(1)],
    };
    const read = parseStoredState(damaged);
    expect(read.wallets.map((w) => w.id)).toEqual(["vault-a"]);
    expect(read.unreadableWallets).toEqual(unreadable);
    // The readable wallets first, then the others exactly as read.
    expect(resaved(damaged)).toEqual({
      ...file,
      wallets: [...file.wallets, ...unreadable],
    });
  });

  test("a pending field that is not a list is kept as one entry", () => {
    const file = fileWith({ TX: "x" });
    expect(parseStoredState(file).wallets[0]?.pendingTransactions).toEqual([]);
    expect(resaved(file)).toEqual(fileWith([{ TX: "x" }]));
  });
});
