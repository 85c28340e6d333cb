// The address book against a provider stand-in that keeps aliases the way the devnet does
// (the devnet itself is exercised by the end-to-end run) and a device list in memory.
import { describe, expect, test } from "vitest";
import { AddressBook } from "./addressBook.svelte";
import { LOCAL_CONTACTS_KEY } from "./contacts";
import { MemoryStorage } from "./testing";
import { err, ok } from "../core/result";

function provider() {
  const aliases = new Map<string, { alias: string; address: string }>();
  const calls: [string, unknown][] = [];
  let next = 1;
  let failing: string | null = null;
  return {
    aliases,
    calls,
    fail(text: string | null) {
      failing = text;
    },
    client: {
      version: "v1" as const,
      async request<T>(method: string, params: unknown): Promise<T> {
        calls.push([method, params]);
        if (failing) throw new Error(failing);
        const [arg] = params as [Record<string, string>];
        if (method === "getAddressBook")
          return {
            entries: [...aliases].map(([id, e]) => ({ id, ...e })),
          } as T;
        if (method === "saveAddressAlias")
          aliases.set(String(next++), {
            alias: arg!.alias!,
            address: arg!.address!,
          });
        if (method === "deleteAddressAlias") aliases.delete(arg!.id!);
        return null as T;
      },
    },
  };
}

function rig(local: unknown[] = []) {
  const p = provider();
  const store = new MemoryStorage();
  store.setItem(LOCAL_CONTACTS_KEY, JSON.stringify(local));
  const book = new AddressBook({ rpc: () => p.client, local: store });
  return { p, store, book };
}

describe("address book", () => {
  test("the device list shows before the account answers; a failure keeps it and is shown", async () => {
    const { p, book } = rig([{ id: 1, name: "Dev", address: "D1" }]);
    p.fail("Connection failed");
    const loading = book.load();
    expect(book.contacts.map((c) => c.name)).toEqual(["Dev"]);
    expect(book.loading).toBe(true);
    await loading;
    expect(book.error).toBe("Connection failed");
    expect(book.contacts.map((c) => c.name)).toEqual(["Dev"]);
  });

  test("added contacts are saved trimmed to the account; blank ones are refused before sending", async () => {
    const { p, book } = rig();
    expect(await book.add("  Ann ", " A1\n")).toEqual(ok(undefined));
    expect(p.calls[0]).toEqual([
      "saveAddressAlias",
      [{ address: "A1", alias: "Ann" }],
    ]);
    expect(book.contacts.map((c) => [c.name, c.address])).toEqual([
      ["Ann", "A1"],
    ]);
    expect(await book.add(" ", "A2")).toEqual(
      err("Enter an address and nickname"),
    );
    p.fail("HTTP 500: down");
    expect(await book.add("Bob", "B1")).toEqual(err("HTTP 500: down"));
  });

  test("deleting removes the alias and every device copy; a device-only contact touches only the device", async () => {
    const { p, store, book } = rig([
      { id: "x9", name: "Local A", address: "A1" },
      { id: 2, name: "Local B", address: "B1" },
      { id: 3, name: "Local B again", address: "B1" },
    ]);
    p.aliases.set("5", { alias: "Ann", address: "A1" });
    await book.load();
    expect(book.contacts.map((c) => c.name)).toEqual(["Ann", "Local B"]);

    expect(await book.remove(book.contacts[1]!)).toEqual(ok(undefined));
    expect(p.calls.filter(([m]) => m === "deleteAddressAlias")).toEqual([]);
    expect(JSON.parse(store.getItem(LOCAL_CONTACTS_KEY)!)).toHaveLength(1);

    expect(await book.remove(book.contacts[0]!)).toEqual(ok(undefined));
    expect(p.calls.at(-2)).toEqual(["deleteAddressAlias", [{ id: "5" }]]);
    expect(JSON.parse(store.getItem(LOCAL_CONTACTS_KEY)!)).toEqual([]);
    expect(book.contacts).toEqual([]);
  });

  test("an older load's answer never replaces a newer one", async () => {
    const { p, book } = rig();
    let release!: () => void;
    const slow = new Promise<void>((r) => (release = r));
    const request = p.client.request.bind(p.client);
    p.client.request = async <T>(m: string, a: unknown) => {
      if (p.calls.length === 0) {
        p.calls.push(["held", null]);
        await slow;
        return { entries: [{ id: "1", alias: "Stale", address: "S" }] } as T;
      }
      return request<T>(m, a);
    };
    const first = book.load();
    p.aliases.set("2", { alias: "Fresh", address: "F" });
    await book.load();
    release();
    await first;
    expect(book.contacts.map((c) => c.name)).toEqual(["Fresh"]);
  });
});
