// The one shape every fallible operation returns, from the WebAssembly engine up to the
// screens: callers branch on `ok` and the compiler keeps them from reading a value that
// is not there. Failures carry the user-facing message unless a caller needs more.
export type Ok<T> = { readonly ok: true; readonly value: T };
export type Err<E> = { readonly ok: false; readonly error: E };
export type Result<T, E = string> = Ok<T> | Err<E>;

export const ok = <T>(value: T): Ok<T> => ({ ok: true, value });
export const err = <E>(error: E): Err<E> => ({ ok: false, error });

export function mapResult<T, U, E>(
  result: Result<T, E>,
  map: (value: T) => U,
): Result<U, E> {
  return result.ok ? ok(map(result.value)) : result;
}

// For the few places (tests, start-up) where a failure can only be a fault of ours.
export function unwrap<T, E>(result: Result<T, E>): T {
  if (result.ok) return result.value;
  throw new Error(String(result.error));
}

/** Runs the next fallible step on a value; a failure passes through untouched. */
export function andThen<T, U, E>(
  result: Result<T, E>,
  next: (value: T) => Result<U, E>,
): Result<U, E> {
  return result.ok ? next(result.value) : result;
}

/** The failure's message of anything a lower layer threw. */
export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
