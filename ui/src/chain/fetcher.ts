// The HTTP function the chain modules send through: the page's fetch (routed to the host's
// bridge for other origins) or, in tests, any function of the same shape.
export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

export const pageFetch: Fetcher = (url, init) => fetch(url, init);

export const TIMED_OUT = "Network request timed out. Please try again.";
export const CONNECTION_FAILED = "Network connection failed. Please try again.";

export function isAbort(reason: unknown): boolean {
  return (
    reason instanceof Error &&
    (reason.name === "AbortError" || reason.name === "TimeoutError")
  );
}
