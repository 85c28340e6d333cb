// The secret core's vault operations as the engine sees them. Each answers a Result whose
// value is a JSON text; this layer parses the texts and nothing else.
import type { TxFilesModule } from "../wasm/txFiles";
import type { TxSigningModule } from "../wasm/txSigning";
import type { VaultWasm as VaultOperations } from "../wasm/vault";

/** The core as the engine uses it: the vault, payments and transaction files. */
export type VaultWasm = VaultOperations & TxFilesModule & TxSigningModule;

/** Parses a core answer; a text that is not JSON counts as a malformed answer (undefined). */
export function parseAnswer(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
