// The key helpers' WebAssembly module (phrases, extended keys, key files, addresses).
import { wasmModuleLoader } from "./loader";

export interface KeysModule {
  /** keys.export bytes → KeyfileSummary as JSON text; throws with the reader's message. */
  parse_wallet_keyfile(bytes: Uint8Array): string;
}

export const loadKeys = wasmModuleLoader<KeysModule>("quillory_keys_wasm.mjs");
