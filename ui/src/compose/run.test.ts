// The worker's body and the direct composer wrappers with the real secret core; note names come
// from the chain module, a second computation of the lock's first name.
import { beforeAll, describe, expect, test } from "vitest";
import { ok } from "../core/result";
import type { CoreModule } from "../wasm/core";
import { loadNodeCore, loadNodeModule } from "../wasm/testing/node-modules";
import type { TxComposeModule } from "../wasm/txCompose";
import {
  composeUnsigned,
  inspectTx,
  ParsedTransaction,
  recipientAddress,
  reviewDraft,
} from "./engine";
import { NOTE_RULES, preselectNotes } from "./notes";
import { runComposition } from "./run";
import type { ComposerNote, ComposeTxV1Input } from "./types";

interface ChainModule {
  pkh_primitive(m: number, hashes: string[]): { ok: true; value: string };
  spend_condition(json: string): { ok: true; value: string };
  first_name(condition: string): { ok: true; value: string };
}

const OWNER = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
const NOCK = 65536;
let core: CoreModule;
let first: string;

beforeAll(async () => {
  core = await loadNodeCore();
  const chain = await loadNodeModule<ChainModule>("quillory_chain_wasm");
  const pkh = chain.pkh_primitive(1, [OWNER]).value;
  first = chain.first_name(chain.spend_condition(`[${pkh}]`).value).value;
});

const note = (assets: number, last = OWNER): ComposerNote => ({
  name_first: first,
  name_last: last,
  origin_page: 0,
  assets,
  version: 1,
  note_data: {},
});

const input = (notes: unknown[], amount = NOCK): ComposeTxV1Input => ({
  source_pkh: OWNER,
  notes: notes as ComposerNote[],
  outputs: [{ recipient: OWNER, amount }],
});

describe("runComposition", () => {
  test("the note rules, in their order", () => {
    const good = () => note(900 * NOCK);
    const cases: [unknown[], string][] = [
      [[], NOTE_RULES.none],
      [[good(), good()], NOTE_RULES.twice],
      [[{ ...good(), name_first: "0OIl" }], "Enter a valid first note hash."],
      [[{ ...good(), name_last: 5 }], "Enter a valid last note hash."],
      [[{ ...good(), note_data: [] }], NOTE_RULES.noteData],
      [[{ ...good(), note_data: null }], NOTE_RULES.noteData],
      [[{ ...good(), version: 0 }], NOTE_RULES.version],
      [[{ ...good(), assets: 0 }], NOTE_RULES.numbers],
      [[{ ...good(), assets: 1.5 }], NOTE_RULES.numbers],
      [[{ ...good(), origin_page: -1 }], NOTE_RULES.numbers],
    ];
    for (const [notes, message] of cases)
      expect(runComposition(core, input(notes))).toEqual({
        ok: false,
        error: message,
      });
  });

  test("a composition passes the composer's own failure on, or answers the draft", () => {
    expect(runComposition(core, input([note(300)]))).toEqual({
      ok: false,
      error: "insufficient funds",
    });
    const draft = runComposition(
      core,
      input([note(30 * NOCK), note(900 * NOCK, first)]),
    );
    if (!draft.ok) throw new Error(draft.error);
    expect(draft.value.summary.inputs_used).toEqual([`${first}/${first}`]);
    expect(draft.value.summary.tx_id).toBe(draft.value.txId);
  });
});

describe("composer wrappers", () => {
  test("manual drafts, review, inspection and outside signing", () => {
    const draft = composeUnsigned(core, {
      ...input([note(30 * NOCK), note(900 * NOCK, first)]),
      manual_inputs: true,
    });
    if (!draft.ok) throw new Error(draft.error);
    expect(draft.value.summary.inputs_used).toHaveLength(2);
    const review = reviewDraft(core, draft.value.bytes, OWNER);
    if (!review.ok) throw new Error(review.error);
    expect(review.value.input_count).toBe(2);
    expect(review.value.fee_total).toBe(draft.value.summary.total_fees);
    const tree = inspectTx(core, draft.value.bytes);
    expect(tree.ok && tree.value.label).toBe("Transaction");
    expect(recipientAddress(core, OWNER).ok).toBe(true);

    const parsed = ParsedTransaction.parse(core, draft.value.bytes);
    if (!parsed.ok) throw new Error(parsed.error);
    expect(parsed.value.info.tx_id).toBe(draft.value.txId);
    const inputs = parsed.value.get_signing_inputs();
    expect(inputs.ok && inputs.value.map((i) => i.threshold)).toEqual([1, 1]);
    const refused = parsed.value.apply_signatures([
      { name: "x/y", pubkey: "x", chal: [], sig: [] },
    ]);
    expect(refused.ok).toBe(false);
    expect(parsed.value.to_bytes()).toEqual(draft.value.bytes);
  });

  test("a malformed core answer is a failure naming the operation", () => {
    const broken = {
      review_draft: () => ok("{}"),
      inspect_tx: () => ok('{"label": 5}'),
    } as unknown as TxComposeModule;
    expect(reviewDraft(broken, new Uint8Array(), OWNER)).toEqual({
      ok: false,
      error: "Invalid review_draft response from WASM",
    });
    expect(inspectTx(broken, new Uint8Array())).toEqual({
      ok: false,
      error: "Invalid inspect_tx response from WASM",
    });
  });
});

test("pre-selection: largest first, then oldest, then name; the shortest prefix", () => {
  const n = (assets: number, origin_page: number, last: string) => ({
    ...note(assets, last),
    name_first: "A",
    origin_page,
  });
  const notes = [n(5, 1, "b"), n(9, 3, "c"), n(9, 2, "d"), n(5, 1, "a")];
  const keys = (amount: number) =>
    preselectNotes(notes, amount).map((x) => x.name_last);
  expect(keys(9)).toEqual(["d"]);
  expect(keys(10)).toEqual(["d", "c"]);
  expect(keys(19)).toEqual(["d", "c", "a"]);
  expect(keys(100)).toEqual(["d", "c", "a", "b"]);
});
