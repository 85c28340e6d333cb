// What the search bodies share: the failure that carries the message the user sees, `check`
// (a failed Result becomes one) and the starting entropy, wiped on every path.
export class SearchFailure extends Error {}

/** A failure as the user sees it: its own message, or `fallback` when it has none. */
export function failureOf(error: unknown, fallback: string): SearchFailure {
  if (error instanceof SearchFailure) return error;
  return new SearchFailure(
    error instanceof Error && error.message ? error.message : fallback,
  );
}

export function check<T>(
  result: { ok: true; value: T } | { ok: false; error: string },
): T {
  if (!result.ok) throw new SearchFailure(result.error);
  return result.value;
}

/** Draws 32 bytes of starting entropy, hands them to `start` and wipes them on every path. */
export function startAtRandomEntropy(
  random: (bytes: Uint8Array) => void,
  start: (
    entropy: Uint8Array,
  ) => { ok: true; value: unknown } | { ok: false; error: string },
): void {
  const entropy = new Uint8Array(32);
  try {
    random(entropy);
    check(start(entropy));
  } finally {
    entropy.fill(0);
  }
}
