// One composition as the worker runs it: the note rules, then the composer's fewest-inputs
// choice. Kept apart from the worker's messaging so that it runs, with the real core, anywhere.
import { err, type Result } from "../core/result";
import type { CoreModule } from "../wasm/core";
import { composedDraft } from "./answer";
import { checkComposerNotes } from "./notes";
import type { ComposedDraft } from "./types";

export type ComposerCore = Pick<
  CoreModule,
  "compose_tx_v1_min_inputs" | "is_valid_pkh"
>;

export function runComposition(
  core: ComposerCore,
  input: unknown,
): Result<ComposedDraft> {
  if (typeof input !== "object" || input === null)
    return err("invalid composition input: expected a JSON object");
  const isDigest = (text: string) => {
    const valid = core.is_valid_pkh(text);
    return valid.ok && valid.value;
  };
  const notes = checkComposerNotes(
    (input as { notes?: unknown }).notes,
    isDigest,
  );
  if (!notes.ok) return notes;
  return composedDraft(
    "compose_tx_v1_min_inputs",
    core.compose_tx_v1_min_inputs(JSON.stringify(input)),
  );
}
