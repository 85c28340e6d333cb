// The chain core under Node (its CommonJS build), for the kit's tests.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import type { ChainKitModule } from "../kit";

const dist = resolve(import.meta.dirname, "../../../../build/wasm-dist");
const require = createRequire(import.meta.url);
const NAME = "quillory_chain_wasm";

type Factory = (options: Record<string, unknown>) => Promise<ChainKitModule>;

export function loadNodeChain(): Promise<ChainKitModule> {
  const factory = require(join(dist, `${NAME}.node.cjs`)) as Factory;
  return factory({ wasmBinary: readFileSync(join(dist, `${NAME}.node.wasm`)) });
}
