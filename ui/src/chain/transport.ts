// The only way an RPC request leaves the wallet: to one of four known addresses, with the API
// key of the active wallet's sign-in, without cookies and without following redirects.
import type { Result } from "../core/result";
import type { AccountsClient } from "./accounts";
import { CredentialStore, type CredentialStorage } from "./credentialStore";
import { pageFetch, type Fetcher } from "./fetcher";
import type { NetworkConfig } from "./network";
import {
  buildSignInContext,
  checkSession,
  type SignInContext,
  type WalletSessionSource,
} from "./session";
import type { ChainVault } from "./vaultPort";

export const UNTRUSTED_ENDPOINT = "Untrusted RPC endpoint";

/** A step's value, or its failure as the rejection a fetch answers with. */
function orReject<T>(step: Result<T>): T {
  if (!step.ok) throw new Error(step.error);
  return step.value;
}

export interface TransportDeps {
  network: NetworkConfig;
  vault: ChainVault;
  wallets: WalletSessionSource;
  storage: CredentialStorage;
  /** The origin of the page that serves the interface, named in the signed login text. */
  pageOrigin: string;
  fetch?: Fetcher;
  now?: () => number;
}

export type RequestBody = string | Uint8Array<ArrayBuffer>;

export type AuthenticatedFetch = (
  url: string,
  body: RequestBody,
  signal?: AbortSignal,
  extraHeaders?: Record<string, string>,
  transport?: Fetcher,
) => Promise<Response>;

export function allowedRpcUrls(network: NetworkConfig): Set<string> {
  const grpc = network.GRPC_URL + network.GRPC_SERVICE;
  return new Set([
    network.RPC_URL,
    network.RPC_V1_URL,
    grpc + "WalletSendTransaction",
    grpc + "TransactionAccepted",
  ]);
}

export interface RpcTransport {
  fetchAuthenticatedRpc: AuthenticatedFetch;
}

export function createRpcTransport(deps: TransportDeps): RpcTransport {
  const send = deps.fetch ?? pageFetch;
  const allowed = allowedRpcUrls(deps.network);
  const accountsFor = (context: SignInContext): AccountsClient => ({
    baseUrl: deps.network.ACCOUNTS_URL,
    fetch: send,
    checkSession: () => checkSession(deps.wallets, context),
  });
  const credentials = new CredentialStore({
    vault: deps.vault,
    storage: deps.storage,
    pageOrigin: deps.pageOrigin,
    now: deps.now ?? Date.now,
    accountsFor,
  });

  // The transport's contract is fetch's (the gRPC-web client calls it as its fetch), so a
  // failed step of the sign-in rejects here, with that step's message; every step below
  // answers a Result.
  const fetchAuthenticatedRpc: AuthenticatedFetch = async (
    url,
    body,
    signal,
    extraHeaders = {},
    transport = send,
  ) => {
    if (!allowed.has(url)) throw new Error(UNTRUSTED_ENDPOINT);
    const context = orReject(
      await buildSignInContext(deps.network, deps.vault, deps.wallets),
    );
    const session = () => orReject(checkSession(deps.wallets, context));
    for (let attempt = 1; ; attempt++) {
      const credential = orReject(await credentials.get(context));
      session();
      const headers = new Headers({ "Content-Type": "application/json" });
      for (const [name, value] of Object.entries(extraHeaders))
        headers.set(name, value);
      headers.set("Authorization", `Bearer ${credential.key}`);
      const response = await transport(url, {
        method: "POST",
        headers,
        body,
        signal,
        credentials: "omit",
        redirect: "error",
      });
      session();
      if (response.status !== 401 || attempt === 2) return response;
      // The refused answer is not the caller's: release it before asking again.
      await response.body?.cancel().catch(() => undefined);
      credentials.reject(credential.key);
      session();
    }
  };
  return { fetchAuthenticatedRpc };
}
