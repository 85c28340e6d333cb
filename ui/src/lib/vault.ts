// The interface's one door to the vault engine: the vault client (each call answers a Result)
// and, for the few callers that need it, the engine's message entry point itself.
export * as vaultClient from "../vault/client";
export { handleVaultMessage } from "../vault/app";
export type { WalletSummary } from "../vault/shapes";
