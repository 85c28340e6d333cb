// The real secret core under Node (its CommonJS twin), for the engine's tests.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import type { CoreModule } from "../../wasm/core";

const dist = resolve(import.meta.dirname, "../../../../build/wasm-dist");
const require = createRequire(import.meta.url);
const NAME = "quillory_core_wasm";

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

/** A fresh instance of the core, with its own heap. */
export function loadNodeCore(): Promise<CoreModule> {
  const factory = require(
    join(dist, `${NAME}.node.cjs`),
  ) as Factory<CoreModule>;
  return factory({ wasmBinary: readFileSync(join(dist, `${NAME}.node.wasm`)) });
}
