// The provider's accounts API: JSON in and out, with the session's cookie, never following a
// redirect, and given up after 20 seconds.
import { err, ok, type Result } from "../core/result";
import { CONNECTION_FAILED, TIMED_OUT, isAbort, type Fetcher } from "./fetcher";

export const ACCOUNTS_TIMEOUT_MS = 20_000;

export interface AccountsClient {
  baseUrl: string;
  fetch: Fetcher;
  /** Run before sending, after the answer and after parsing it. */
  checkSession(): Result<void>;
}

function statusFailure(status: number): string {
  return status >= 500
    ? `Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP ${status})`
    : `Kestrelite sign-in failed (${status})`;
}

/** A request that did not get an answer: a time-out, or the network's own message. */
function unanswered(reason: unknown): string {
  if (isAbort(reason)) return TIMED_OUT;
  return reason instanceof Error ? reason.message : CONNECTION_FAILED;
}

export async function accountsRequest(
  client: AccountsClient,
  path: string,
  body?: unknown,
): Promise<Result<unknown>> {
  const before = client.checkSession();
  if (!before.ok) return before;
  try {
    const response = await client.fetch(client.baseUrl + path, {
      method: body === undefined ? "GET" : "POST",
      headers: {
        "Content-Type": "application/json",
        Accept: "application/json",
      },
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: "include",
      redirect: "error",
      signal: AbortSignal.timeout(ACCOUNTS_TIMEOUT_MS),
    });
    const answered = client.checkSession();
    if (!answered.ok) return answered;
    if (!response.ok) return err(statusFailure(response.status));
    const answer: unknown = await response.json();
    const parsed = client.checkSession();
    return parsed.ok ? ok(answer) : parsed;
  } catch (reason) {
    return err(unanswered(reason));
  }
}
