import { afterEach, describe, expect, it } from "vitest";
import { setHostChannel } from "./invoke";
import {
  dropAllReadsAhead,
  dropReadsAhead,
  readAhead,
  readStored,
} from "./storedReads";

// A host whose wallet file is a map; each read answers what the file holds when it is sent.
function fileHost(file: Record<string, unknown>) {
  const reads: string[] = [];
  setHostChannel(async (command, args) => {
    if (command !== "desktop_storage_get") throw new Error(`no ${command}`);
    const [key] = args.keys as string[];
    reads.push(key!);
    if (key === "broken") throw new Error("wallet file unreadable");
    return key! in file ? { [key!]: file[key!] } : {};
  });
  return reads;
}

afterEach(() => {
  dropAllReadsAhead();
  setHostChannel(null);
});

describe("reads sent ahead", () => {
  it("are taken by the next read of their key, once", async () => {
    const file: Record<string, unknown> = { a: 1 };
    const reads = fileHost(file);
    readAhead("a");
    readAhead("a");
    file.a = 2; // the read ahead was sent before this change
    expect(await readStored("a")).toEqual({ a: 1 });
    expect(await readStored("a")).toEqual({ a: 2 });
    expect(reads).toEqual(["a", "a"]);
  });

  it.each([
    ["a write of the key", () => dropReadsAhead(["a"])],
    ["emptying the file", () => dropAllReadsAhead()],
  ])("are dropped by %s", async (_, write) => {
    const file: Record<string, unknown> = { a: 1 };
    const reads = fileHost(file);
    readAhead("a");
    file.a = 2;
    write();
    expect(await readStored("a")).toEqual({ a: 2 });
    expect(reads).toEqual(["a", "a"]);
  });

  it("leave other keys' reads to themselves", async () => {
    const reads = fileHost({ a: 1, b: 2 });
    readAhead("a");
    dropReadsAhead(["b"]);
    expect(await readStored("b")).toEqual({ b: 2 });
    expect(await readStored("a")).toEqual({ a: 1 });
    expect(reads).toEqual(["a", "b"]);
  });

  it("hand a failed read's error to the read that takes it", async () => {
    fileHost({});
    readAhead("broken");
    await new Promise((settle) => setTimeout(settle)); // failed before anyone took it
    await expect(readStored("broken")).rejects.toThrow(
      "wallet file unreadable",
    );
  });
});
