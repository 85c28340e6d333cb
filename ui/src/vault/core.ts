// The secret core's vault operations as the engine sees them. Each answers a Result whose
// value is a JSON text; this layer parses the texts and nothing else.
export type { VaultWasm } from "../wasm/vault";

/** Parses a core answer; a text that is not JSON counts as a malformed answer (undefined). */
export function parseAnswer(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
