// The interface's one WebAssembly loader. A module is fetched, compiled and instantiated on its
// first use, never before, and that one instance is shared by every caller afterwards. A failed
// load is forgotten, so the next call tries again.
import { WASM_BASE, type WasmModuleName } from "./modules";

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

const loads = new Map<WasmModuleName, Promise<unknown>>();

async function instantiate<T>(name: WasmModuleName): Promise<T> {
  const glue = (await import(/* @vite-ignore */ `${WASM_BASE}${name}.mjs`)) as {
    default: Factory<T>;
  };
  return glue.default({ locateFile: (file: string) => `${WASM_BASE}${file}` });
}

/** The module's one instance, instantiated on the first call. */
export function loadWasmModule<T>(name: WasmModuleName): Promise<T> {
  let load = loads.get(name) as Promise<T> | undefined;
  if (!load) {
    load = instantiate<T>(name).catch((error: unknown) => {
      loads.delete(name);
      throw error;
    });
    loads.set(name, load);
  }
  return load;
}

/** A loader bound to one module, for callers that take a `() => Promise<T>`. */
export function wasmModuleLoader<T>(name: WasmModuleName): () => Promise<T> {
  return () => loadWasmModule<T>(name);
}
