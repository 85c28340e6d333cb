// The kit against the chain core in WebAssembly, the chain's golden fixtures and the native
// core behind the local provider (the first name and lock root of the notes it mints).
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { unwrap } from "../core/result";
import { createClientKit, pkhFirstName, type ClientKit } from "./kit";
import { loadNodeChain } from "./testing/chainModule";
import { ADDRESS, Devnet } from "./testing/devnet";

const FIXTURES = resolve(import.meta.dirname, "../../../tests/fixtures/chain");
const OTHER = "3Vx3AdXTAAY5ooQ3geNq6p4AtzrhJLWymrj77oV6zgdfwNGJnT1KCW2";

let kit: ClientKit;
let devnet: Devnet;

beforeAll(async () => {
  kit = createClientKit(await loadNodeChain());
  devnet = await Devnet.start();
});
afterAll(() => devnet?.stop());

/** The canonical jam of a chain file: without the zero bytes that pad it to whole words. */
function canonical(file: string): Uint8Array {
  const bytes = readFileSync(resolve(FIXTURES, file));
  let end = bytes.length;
  while (end > 0 && bytes[end - 1] === 0) end--;
  return new Uint8Array(bytes.subarray(0, end));
}

test.each(["v1/raw-tx.jam", "v1/note.jam", "v0/raw-tx.jam", "v0/note.jam"])(
  "%s as nested pairs jams back bit for bit",
  (file) => {
    const bytes = canonical(file);
    const noun = unwrap(kit.cue(bytes));
    expect(Array.isArray(noun)).toBe(true);
    expect(unwrap(kit.jam(noun))).toEqual(bytes);
  },
);

test("nested pairs: atoms in hexadecimal, the canonical [1 1], refusals with the core's text", () => {
  expect([...unwrap(kit.jam(["0x1", "0x1"]))]).toEqual([0x31, 0x03]);
  expect(unwrap(kit.cue(new Uint8Array([0x31, 0x0a])))).toEqual(["0x1", "0x1"]);
  // The raw transaction's version and id: [1 [h0 h1 h2 h3 h4] spends].
  const tx = unwrap(kit.cue(canonical("v1/raw-tx.jam")));
  expect(tx[0]).toBe("0x1");
  expect(kit.jam("12")).toEqual({
    ok: false,
    error: "an atom must be a 0x-prefixed hexadecimal text",
  });
  expect(kit.jam(["0x1"] as never)).toEqual({
    ok: false,
    error: "a cell must be a pair [head, tail]",
  });
});

test("a single-key pkh lock names the notes the provider's native core mints for the address", async () => {
  await devnet.fund(ADDRESS, 65536);
  const answer = await fetch(`${devnet.origin}/devnet/notes/${ADDRESS}`);
  const [note] = (await answer.json()) as {
    firstName: string;
    noteData: { lock: { lockRoot: string } };
  }[];
  const pkh = unwrap(kit.pkhLock(1, [ADDRESS]));
  expect(pkh).toEqual({ pkh: { m: 1, h: [ADDRESS] } });
  const condition = unwrap(kit.spendConditionFromPkh(pkh));
  expect(condition).toEqual([pkh]);
  expect(unwrap(kit.lockHash(condition))).toBe(note!.noteData.lock.lockRoot);
  expect(unwrap(kit.firstName(condition))).toBe(note!.firstName);
  expect(pkhFirstName(kit, 1, [ADDRESS])).toEqual({
    ok: true,
    value: note!.firstName,
  });
});

test("the fixture transaction's one output: its amount exact and its note data as nouns", () => {
  const [out, ...rest] = unwrap(kit.outputs(canonical("v1/raw-tx.jam")));
  expect(rest).toEqual([]);
  expect(out!.assets).toBe(498976n);
  expect(out!.note_data).toEqual([
    ["chan", "0x0"],
    ["recp", "0xb"],
  ]);
  expect(out!.name.first).not.toBe(out!.name.last);
  expect(kit.outputs(canonical("v0/raw-tx.jam")).ok).toBe(false);
});

test("thresholds and addresses are checked by the core", () => {
  const two = unwrap(kit.pkhLock(2, [ADDRESS, OTHER]));
  expect(two.pkh.m).toBe(2);
  expect([...two.pkh.h].sort()).toEqual([ADDRESS, OTHER].sort());
  const one = unwrap(kit.spendConditionFromPkh(two));
  expect(unwrap(kit.firstName(one))).not.toBe(
    unwrap(pkhFirstName(kit, 1, [ADDRESS])),
  );
  for (const [m, addresses] of [
    [0, [ADDRESS]],
    [2, [ADDRESS]],
    [1.5, [ADDRESS, OTHER]],
  ] as const) {
    expect(kit.pkhLock(m, addresses)).toEqual({
      ok: false,
      error: "invalid PKH threshold",
    });
  }
  expect(kit.pkhLock(1, ["not-an-address"]).ok).toBe(false);
});
