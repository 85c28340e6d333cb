// WebAssembly modules ship beside the bundle under /assets/wasm/ and are loaded once, on first
// use, from the program's own origin. A failed load is forgotten so the next call tries again.

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

const WASM_BASE = "/assets/wasm/";

export function wasmModuleLoader<T>(glueFile: string): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    loading ??= import(/* @vite-ignore */ `${WASM_BASE}${glueFile}`)
      .then((glue: { default: Factory<T> }) =>
        glue.default({ locateFile: (file: string) => `${WASM_BASE}${file}` }),
      )
      .catch((error: unknown) => {
        loading = null;
        throw error;
      });
    return loading;
  };
}
