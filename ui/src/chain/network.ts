// The provider's addresses, fixed when the interface is built, and the values derived from them.
export interface ReleaseNetworkSettings {
  providerOrigin: string;
  rpcV0Path: string;
  rpcV1Path: string;
  explorerUrl: string;
}

export interface NetworkConfig {
  NAME: "Nockchain";
  RPC_URL: string;
  RPC_V1_URL: string;
  EXPLORER_URL: string;
  CHAIN_ID: "nockchain-mainnet";
  DEFAULT_TIMEOUT: number;
  RETRY_ATTEMPTS: number;
  ACCOUNTS_URL: string;
  /** The network name the accounts API knows. */
  ACCOUNTS_NETWORK: "mainnet";
  GRPC_URL: string;
  GRPC_SERVICE: "/nockchain.public.v2.NockchainService/";
}

const withoutTrailingSlash = (url: string) => url.replace(/\/+$/, "");

function joined(origin: string, path: string): string {
  return withoutTrailingSlash(origin) + "/" + path.replace(/^\/+/, "");
}

/**
 * Both RPC versions have a path of their own in the release settings (the provider may serve
 * them anywhere), so version 1 is not derived from the version 0 address.
 */
export function networkConfig(settings: ReleaseNetworkSettings): NetworkConfig {
  const origin = new URL(settings.providerOrigin);
  if (origin.protocol !== "https:" && origin.protocol !== "http:")
    throw new Error(`Unsupported provider origin: ${settings.providerOrigin}`);
  const rpcUrl = joined(settings.providerOrigin, settings.rpcV0Path);
  return {
    NAME: "Nockchain",
    RPC_URL: rpcUrl,
    RPC_V1_URL: joined(settings.providerOrigin, settings.rpcV1Path),
    EXPLORER_URL: withoutTrailingSlash(settings.explorerUrl),
    CHAIN_ID: "nockchain-mainnet",
    DEFAULT_TIMEOUT: 30_000,
    RETRY_ATTEMPTS: 3,
    ACCOUNTS_URL: withoutTrailingSlash(settings.providerOrigin),
    ACCOUNTS_NETWORK: "mainnet",
    GRPC_URL: new URL(rpcUrl).origin,
    GRPC_SERVICE: "/nockchain.public.v2.NockchainService/",
  };
}

/** The network this build was made for. */
export function releaseNetwork(): NetworkConfig {
  if (typeof __QUILLORY_RELEASE__ === "undefined")
    throw new Error("This build carries no provider settings");
  return networkConfig(__QUILLORY_RELEASE__);
}
