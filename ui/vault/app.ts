// The engine of the running interface: the wallet file through the host, the modules from the
// program's own assets. The RPC sign-in and the submission call handleVaultMessage directly.
import { loadWebModule, type VaultWasm } from "./core";
import { createVaultEngine, type VaultEngine } from "./engine";
import { loadWebKit } from "./kit/kit";
import { hostStorage } from "./storage";
import type { VaultMessage, VaultReply } from "./types";

let engine: VaultEngine | null = null;

function appEngine(): VaultEngine {
  engine ??= createVaultEngine({
    storage: hostStorage,
    loadCore: () => loadWebModule<VaultWasm>("vault"),
    loadKit: loadWebKit,
    coreLocation: "/assets/wasm/vault.mjs",
  });
  return engine;
}

export function handleVaultMessage(message: VaultMessage): Promise<VaultReply> {
  return appEngine().handleVaultMessage(message);
}
