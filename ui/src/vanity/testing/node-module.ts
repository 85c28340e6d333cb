// The real WebAssembly modules under Node (their CommonJS twins), for the worker body's tests.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import type { CoreModule } from "../../wasm/core";
import type { VanityModule } from "../../wasm/vanity";

const dist = resolve(import.meta.dirname, "../../../../build/wasm-dist");
const require = createRequire(import.meta.url);

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

function load<T>(name: string): Promise<T> {
  const factory = require(join(dist, `${name}.node.cjs`)) as Factory<T>;
  return factory({ wasmBinary: readFileSync(join(dist, `${name}.node.wasm`)) });
}

/** A fresh instance of the search module, with its own heap and session. */
export const loadNodeVanity = () => load<VanityModule>("quillory_vanity_wasm");
/** A fresh instance of the secret core, whose wallet import the matches are checked with. */
export const loadNodeCore = () => load<CoreModule>("quillory_core_wasm");
