// A JSON-RPC client that answers from a table and records what it was asked: the stand-in for
// the provider in the data-service unit tests (the real provider is exercised in devnet tests).
import type { RpcClient } from "../reads";
import type { RpcParams, RpcVersion } from "../rpc";

export type Answerer = (params: RpcParams) => unknown;

export class ScriptedClient implements RpcClient {
  calls: { method: string; params: RpcParams }[] = [];

  constructor(
    readonly version: RpcVersion,
    public answers: Record<string, Answerer> = {},
  ) {}

  request<T>(method: string, params: RpcParams = []): Promise<T> {
    this.calls.push({ method, params });
    const answer = this.answers[method];
    if (!answer) return Promise.reject(new Error(`unscripted ${method}`));
    try {
      return Promise.resolve(answer(params) as T);
    } catch (reason) {
      return Promise.reject(reason as Error);
    }
  }
}
