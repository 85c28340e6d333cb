// The engine of the running interface: the wallet file through the host, the secret core from
// the program's own assets through the interface's one loader. The RPC sign-in and the
// submission call handleVaultMessage directly.
import { CORE_GLUE, loadCore } from "../wasm/core";
import { createVaultEngine, type VaultEngine } from "./engine";
import { hostStorage } from "./storage";
import type { VaultReply, VaultRequest } from "./types";

let engine: VaultEngine | null = null;

function appEngine(): VaultEngine {
  engine ??= createVaultEngine({
    storage: hostStorage,
    loadCore,
    coreLocation: `/assets/wasm/${CORE_GLUE}`,
  });
  return engine;
}

export function handleVaultMessage<M extends VaultRequest>(
  message: M,
): Promise<VaultReply<M["type"]>> {
  return appEngine().handleVaultMessage(message);
}
