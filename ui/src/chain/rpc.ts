// JSON-RPC 2.0 over the authenticated transport: one client per protocol version, each call
// given 30 seconds and tried up to three times (1 s, then 2 s apart), except a submission,
// whose repetition is decided by the submission tracker.
import { CONNECTION_FAILED, TIMED_OUT, isAbort } from "./fetcher";
import type { NetworkConfig } from "./network";
import type { AuthenticatedFetch } from "./transport";

export type RpcVersion = "v0" | "v1";
export type RpcParams = readonly unknown[] | Record<string, unknown>;

const NEVER_RETRIED = new Set(["submitTransaction"]);
const ID_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

export const sleep = (ms: number) =>
  new Promise<void>((resolve) => setTimeout(resolve, ms));

function requestId(): string {
  let id = "";
  for (let i = 0; i < 9; i++)
    id += ID_ALPHABET[Math.floor(Math.random() * ID_ALPHABET.length)];
  return id;
}

export function rpcEnvelope(method: string, params: RpcParams = []) {
  return {
    jsonrpc: "2.0" as const,
    method,
    params: Array.isArray(params) ? params : [params],
    id: requestId(),
  };
}

/** The message a caller sees once no attempt is left. */
export function finalFailure(reason: unknown, timedOut: boolean): Error {
  if (timedOut || isAbort(reason)) return new Error(TIMED_OUT);
  if (!(reason instanceof Error)) return new Error(CONNECTION_FAILED);
  return reason;
}

export interface RpcClientDeps {
  network: NetworkConfig;
  fetchAuthenticatedRpc: AuthenticatedFetch;
  /** The pause between attempts; tests record it instead of waiting. */
  pause?: (ms: number) => Promise<void>;
}

export class NockchainRPC {
  readonly url: string;
  #pause: (ms: number) => Promise<void>;

  constructor(
    readonly version: RpcVersion,
    private deps: RpcClientDeps,
  ) {
    this.url =
      version === "v0" ? deps.network.RPC_URL : deps.network.RPC_V1_URL;
    this.#pause = deps.pause ?? sleep;
  }

  async request<T = unknown>(
    method: string,
    params: RpcParams = [],
  ): Promise<T> {
    const attempts = NEVER_RETRIED.has(method)
      ? 1
      : this.deps.network.RETRY_ATTEMPTS;
    for (let attempt = 0; ; attempt++) {
      const timer = new AbortController();
      const timeout = setTimeout(
        () => timer.abort(),
        this.deps.network.DEFAULT_TIMEOUT,
      );
      try {
        return (await this.#call(method, params, timer.signal)) as T;
      } catch (reason) {
        if (attempt + 1 >= attempts)
          throw finalFailure(reason, timer.signal.aborted);
      } finally {
        clearTimeout(timeout);
      }
      await this.#pause(1000 * 2 ** attempt);
    }
  }

  async #call(
    method: string,
    params: RpcParams,
    signal: AbortSignal,
  ): Promise<unknown> {
    const envelope = rpcEnvelope(method, params);
    const response = await this.deps.fetchAuthenticatedRpc(
      this.url,
      JSON.stringify(envelope),
      signal,
    );
    if (!response.ok)
      throw new Error(`HTTP ${response.status}: ${await response.text()}`);
    const answer = (await response.json()) as {
      error?: { message?: unknown } | null;
      result?: unknown;
    } | null;
    if (answer?.error) {
      const message = answer.error.message;
      throw new Error(
        typeof message === "string" && message
          ? message
          : "An unexpected error occurred",
      );
    }
    return answer?.result;
  }
}
