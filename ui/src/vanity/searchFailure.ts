// A search failure carries the message the user sees; `check` turns a failed Result into one.
export class SearchFailure extends Error {}

export function check<T>(
  result: { ok: true; value: T } | { ok: false; error: string },
): T {
  if (!result.ok) throw new SearchFailure(result.error);
  return result.value;
}
