// Turns a call that may throw into the one Result shape, keeping the failure's own text.
import { err, ok, type Result } from "../core/result";

export function failureText(reason: unknown, fallback: string): string {
  if (reason instanceof Error && reason.message) return reason.message;
  if (typeof reason === "string" && reason) return reason;
  return fallback;
}

export async function settle<T>(
  run: () => Promise<T>,
  fallback = "An unexpected error occurred",
): Promise<Result<T>> {
  try {
    return ok(await run());
  } catch (reason) {
    return err(failureText(reason, fallback));
  }
}
