import type { StartMessage } from "../protocol";

/** A worker's start message: a one-character phrase search with no limit, unless overridden. */
export function startMessage(
  overrides: Partial<StartMessage> = {},
): StartMessage {
  return {
    type: "start",
    prefix: "2",
    insensitive: false,
    keyMode: "mnemonic",
    backend: "auto",
    maxAttempts: 0,
    ...overrides,
  };
}
