// What the search bodies share: the failure that carries the message the user sees, `check`
// (a failed Result becomes one) and the starting entropy, wiped on every path.
export class SearchFailure extends Error {}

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
