// The input-note rules the composer worker checks before composing, and the builder's own
// pre-selection of the fewest large notes.
import { err, ok, type Result } from "../core/result";
import { isObject } from "./answer";
import type { ComposerNote } from "./types";

export const NOTE_RULES = {
  none: "Select at least one input note.",
  twice: "Each input note can only be selected once.",
  noteData:
    "Input note data is missing. Refresh the notes or supply the on-chain note data.",
  version: "Select V1 notes for this transaction.",
  numbers: "Note amounts and block heights must be valid whole numbers.",
} as const;

export const noteKey = (note: Pick<ComposerNote, "name_first" | "name_last">) =>
  `${note.name_first}/${note.name_last}`;

/** The notes, checked in the rules' order; `isDigest` tells a canonical base58 digest. */
export function checkComposerNotes(
  notes: unknown,
  isDigest: (text: string) => boolean,
): Result<ComposerNote[]> {
  if (!Array.isArray(notes) || notes.length === 0) return err(NOTE_RULES.none);
  const seen = new Set<string>();
  for (const note of notes as Record<string, unknown>[]) {
    const key = `${String(note?.name_first)}/${String(note?.name_last)}`;
    if (seen.has(key)) return err(NOTE_RULES.twice);
    seen.add(key);
    for (const [field, label] of [
      ["name_first", "first note hash"],
      ["name_last", "last note hash"],
    ] as const) {
      const text = note?.[field];
      if (typeof text !== "string" || !isDigest(text))
        return err(`Enter a valid ${label}.`);
    }
    if (!isObject(note.note_data)) return err(NOTE_RULES.noteData);
    if (note.version !== 1) return err(NOTE_RULES.version);
    const assets = note.assets;
    const page = note.origin_page;
    if (
      !Number.isSafeInteger(assets) ||
      (assets as number) <= 0 ||
      !Number.isSafeInteger(page) ||
      (page as number) < 0
    )
      return err(NOTE_RULES.numbers);
  }
  return ok(notes as ComposerNote[]);
}

/**
 * Largest assets first, then the oldest origin page, then the name; the shortest prefix whose
 * assets reach `amount` (every note when none does).
 */
export function preselectNotes(
  notes: readonly ComposerNote[],
  amount: number,
): ComposerNote[] {
  const ordered = [...notes].sort(
    (a, b) =>
      b.assets - a.assets ||
      a.origin_page - b.origin_page ||
      (noteKey(a) < noteKey(b) ? -1 : noteKey(a) > noteKey(b) ? 1 : 0),
  );
  const chosen: ComposerNote[] = [];
  let total = 0;
  for (const note of ordered) {
    if (total >= amount && chosen.length > 0) break;
    chosen.push(note);
    total += note.assets;
  }
  return chosen;
}
