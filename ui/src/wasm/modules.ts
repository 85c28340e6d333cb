// The WebAssembly modules the interface loads, by name. The build ships exactly these
// (`<name>.mjs` and `<name>.wasm`, copied by name from build/wasm-dist by vite.config.ts), and
// the loader loads nothing else; a module that only tests or benchmarks use stays out of the
// bundle.
export const SHIPPED_WASM_MODULES = [
  "quillory_core_wasm",
  "quillory_vanity_wasm",
] as const;

export type WasmModuleName = (typeof SHIPPED_WASM_MODULES)[number];

/** Where the modules are served from, on the program's own origin. */
export const WASM_BASE = "/assets/wasm/";

/** The files of the shipped modules: each one's glue and its binary. */
export function shippedWasmFiles(): string[] {
  return SHIPPED_WASM_MODULES.flatMap((name) => [
    `${name}.mjs`,
    `${name}.wasm`,
  ]);
}
