// The secret core: one WebAssembly module, with one heap, for everything that touches a
// secret (the vault, keys, the Keyproof login signature), loaded once for the whole interface.
import type { Result } from "../core/result";
import type { KeysModule } from "./keys";
import type { TxComposeModule } from "./txCompose";
import type { TxFilesModule } from "./txFiles";
import type { TxSigningModule } from "./txSigning";
import { wasmModuleLoader } from "./loader";
import type { VaultWasm } from "./vault";

const CORE_MODULE = "quillory_core_wasm";
export const CORE_GLUE = `${CORE_MODULE}.mjs`;

export interface CoreModule
  extends
    VaultWasm,
    KeysModule,
    TxFilesModule,
    TxSigningModule,
    TxComposeModule {
  coreVersion(): Result<string>;
}

export const loadCore = wasmModuleLoader<CoreModule>(CORE_MODULE);
