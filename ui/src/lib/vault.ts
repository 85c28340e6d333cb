// The interface's one door to the vault engine. Screens and services send vault messages through
// `sendVaultMessage` and always get the engine's reply envelope back, never an exception.

export interface VaultReply<T = unknown> {
  success: boolean;
  data?: T;
  error?: string;
}

export interface VaultMessage {
  type: string;
  [field: string]: unknown;
}

export type VaultHandler = (message: VaultMessage) => Promise<VaultReply>;

const ENGINE_MISSING = "The vault engine is not available in this build";

let handler: VaultHandler | null = null;

/** Installs the engine (or a test double) that answers vault messages. */
export function setVaultHandler(next: VaultHandler | null): void {
  handler = next;
}

export async function sendVaultMessage<T = unknown>(
  message: VaultMessage,
): Promise<VaultReply<T>> {
  if (!handler) return { success: false, error: ENGINE_MISSING };
  try {
    return (await handler(message)) as VaultReply<T>;
  } catch (error) {
    return { success: false, error: errorText(error) };
  }
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
