// The composer's answers, checked before anything reads them: a malformed answer is a failure
// with the operation's name, never a half-read draft.
import { err, ok, type Result } from "../core/result";
import type { RawComposedTransaction } from "../wasm/txCompose";
import type { ComposedDraft, ComposeSummary } from "./types";

export const invalidAnswer = (operation: string) =>
  `Invalid ${operation} response from WASM`;

export const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const isAmount = (value: unknown) =>
  Number.isSafeInteger(value) && (value as number) >= 0;

const isOutputList = (value: unknown) =>
  Array.isArray(value) &&
  value.every(
    (o) => isObject(o) && typeof o.lock_root === "string" && isAmount(o.gift),
  );

export function isComposeSummary(value: unknown): value is ComposeSummary {
  return (
    isObject(value) &&
    typeof value.tx_id === "string" &&
    Array.isArray(value.inputs_used) &&
    value.inputs_used.every((n) => typeof n === "string") &&
    isAmount(value.total_fees) &&
    isOutputList(value.outputs) &&
    Array.isArray(value.spends) &&
    value.spends.every(
      (s) =>
        isObject(s) &&
        typeof s.name === "string" &&
        isAmount(s.fee) &&
        isAmount(s.refund) &&
        isOutputList(s.outputs),
    )
  );
}

/** A JSON text answer parsed and checked by `is`. */
export function parsedAnswer<T>(
  operation: string,
  answer: Result<string>,
  is: (value: unknown) => value is T,
): Result<T> {
  if (!answer.ok) return answer;
  try {
    const value: unknown = JSON.parse(answer.value);
    return is(value) ? ok(value) : err(invalidAnswer(operation));
  } catch {
    return err(invalidAnswer(operation));
  }
}

/** The composer's raw answer as a draft. */
export function composedDraft(
  operation: string,
  answer: Result<RawComposedTransaction>,
): Result<ComposedDraft> {
  if (!answer.ok) return answer;
  const raw = answer.value;
  if (
    !isObject(raw) ||
    !(raw.wallet_jam instanceof Uint8Array) ||
    typeof raw.tx_id !== "string" ||
    typeof raw.summary_json !== "string"
  )
    return err(invalidAnswer(operation));
  const summary = parsedAnswer(
    operation,
    ok(raw.summary_json),
    isComposeSummary,
  );
  if (!summary.ok) return summary;
  return ok({ bytes: raw.wallet_jam, summary: summary.value, txId: raw.tx_id });
}
