// The core WebAssembly module: it answers who it is, which proves the pipeline end to end.
import { wasmModuleLoader } from "./loader";

export interface CoreModule {
  coreVersion(): string;
}

export const loadCore = wasmModuleLoader<CoreModule>("quillory_core_wasm.mjs");
