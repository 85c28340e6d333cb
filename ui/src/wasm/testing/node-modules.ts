// The real WebAssembly modules under Node (their CommonJS twins), for the interface's tests.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import type { CoreModule } from "../core";

const dist = resolve(import.meta.dirname, "../../../../build/wasm-dist");
const require = createRequire(import.meta.url);

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

/** A fresh instance of a built module, with its own heap. */
export function loadNodeModule<T>(name: string): Promise<T> {
  const factory = require(join(dist, `${name}.node.cjs`)) as Factory<T>;
  return factory({ wasmBinary: readFileSync(join(dist, `${name}.node.wasm`)) });
}

/** A fresh instance of the secret core. */
export const loadNodeCore = () =>
  loadNodeModule<CoreModule>("quillory_core_wasm");
