// The provider's accounts API: JSON in and out, with the session's cookie, never following a
// redirect, and given up after 20 seconds.
import { TIMED_OUT, isAbort, type Fetcher } from "./fetcher";

export const ACCOUNTS_TIMEOUT_MS = 20_000;

export interface AccountsClient {
  baseUrl: string;
  fetch: Fetcher;
  /** Run before sending, after the answer and after parsing it. */
  checkSession(): void;
}

function statusFailure(status: number): Error {
  return new Error(
    status >= 500
      ? `Kestrelite is temporarily unavailable. Try refreshing in a moment. (HTTP ${status})`
      : `Kestrelite sign-in failed (${status})`,
  );
}

export async function accountsRequest(
  client: AccountsClient,
  path: string,
  body?: unknown,
): Promise<unknown> {
  client.checkSession();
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
    client.checkSession();
    if (!response.ok) throw statusFailure(response.status);
    const answer: unknown = await response.json();
    client.checkSession();
    return answer;
  } catch (reason) {
    if (isAbort(reason)) throw new Error(TIMED_OUT);
    throw reason;
  }
}
