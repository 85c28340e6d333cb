// The core WebAssembly module, loaded once on first use from the program's own origin.

export interface CoreModule {
  coreVersion(): string;
}

type Factory = (options: Record<string, unknown>) => Promise<CoreModule>;

const MODULE_URL = "/assets/wasm/quillory_core_wasm.mjs";
let loading: Promise<CoreModule> | null = null;

export function loadCore(): Promise<CoreModule> {
  loading ??= import(/* @vite-ignore */ MODULE_URL)
    .then((glue: { default: Factory }) =>
      glue.default({ locateFile: (file: string) => `/assets/wasm/${file}` }),
    )
    .catch((error: unknown) => {
      loading = null; // a later call tries again
      throw error;
    });
  return loading;
}
