// WebAssembly modules ship beside the bundle under /assets/wasm/ and load from the program's own
// origin. The memoising loader forgets a failed load, so the next call tries again.

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

const WASM_BASE = "/assets/wasm/";

/** Instantiates a module afresh on every call. */
export async function importWasmModule<T>(glueFile: string): Promise<T> {
  const glue = (await import(/* @vite-ignore */ `${WASM_BASE}${glueFile}`)) as {
    default: Factory<T>;
  };
  return glue.default({ locateFile: (file: string) => `${WASM_BASE}${file}` });
}

/** Instantiates a module once, on first use. */
export function wasmModuleLoader<T>(glueFile: string): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    loading ??= importWasmModule<T>(glueFile).catch((error: unknown) => {
      loading = null;
      throw error;
    });
    return loading;
  };
}
