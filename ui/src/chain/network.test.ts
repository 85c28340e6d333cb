import { expect, test } from "vitest";
import { networkConfig } from "./network";

test("addresses derived from the release settings", () => {
  const network = networkConfig({
    providerOrigin: "https://provider.test:8443/",
    rpcV0Path: "rpc",
    rpcV1Path: "/rpc/v1",
    explorerUrl: "https://explorer.test/",
  });
  expect(network).toMatchObject({
    RPC_URL: "https://provider.test:8443/rpc",
    RPC_V1_URL: "https://provider.test:8443/rpc/v1",
    ACCOUNTS_URL: "https://provider.test:8443",
    GRPC_URL: "https://provider.test:8443",
    EXPLORER_URL: "https://explorer.test",
    DEFAULT_TIMEOUT: 30_000,
    RETRY_ATTEMPTS: 3,
  });
});

test.each(["ftp://provider.test", "provider.test"])(
  "a provider origin %s is refused",
  (providerOrigin) => {
    expect(() =>
      networkConfig({
        providerOrigin,
        rpcV0Path: "/rpc",
        rpcV1Path: "/rpc/v1",
        explorerUrl: "",
      }),
    ).toThrow();
  },
);
