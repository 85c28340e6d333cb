// Chain access for one front end: the authenticated transport and its two JSON-RPC clients,
// created on first use and sharing one credential store.
import { NockchainRPC, type RpcClientDeps } from "./rpc";
import {
  createRpcTransport,
  type RpcTransport,
  type TransportDeps,
} from "./transport";

export interface ChainAccess extends RpcTransport {
  rpc(version: "v0" | "v1"): NockchainRPC;
}

export function createChainAccess(
  deps: TransportDeps & Pick<RpcClientDeps, "pause">,
): ChainAccess {
  const transport = createRpcTransport(deps);
  const clients = new Map<"v0" | "v1", NockchainRPC>();
  return {
    fetchAuthenticatedRpc: transport.fetchAuthenticatedRpc,
    rpc(version) {
      let client = clients.get(version);
      if (!client) {
        client = new NockchainRPC(version, {
          network: deps.network,
          fetchAuthenticatedRpc: transport.fetchAuthenticatedRpc,
          pause: deps.pause,
        });
        clients.set(version, client);
      }
      return client;
    },
  };
}
