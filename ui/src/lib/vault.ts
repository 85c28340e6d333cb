// The interface's one door to the vault engine: the engine's vault service (each call answers
// {success, data} or {success: false, error}) and, for the few callers that need it, the engine's
// message entry point itself.
export * as vaultService from "../../vault/service";
export { handleVaultMessage } from "../../vault/app";
export type { WalletSummary } from "../../vault/types";

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
