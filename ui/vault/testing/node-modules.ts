// The real WebAssembly modules under Node (their CommonJS twins), for the engine's tests.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import type { VaultWasm } from "../core";
import { ClientKit, type KitWasm } from "../kit/kit";

const dist = resolve(import.meta.dirname, "../../../build/wasm-dist");
const require = createRequire(import.meta.url);

type Factory<T> = (options: Record<string, unknown>) => Promise<T>;

export function loadNodeModule<T>(name: string): Promise<T> {
  const factory = require(join(dist, `${name}.node.cjs`)) as Factory<T>;
  return factory({ wasmBinary: readFileSync(join(dist, `${name}.node.wasm`)) });
}

export const loadNodeCore = () => loadNodeModule<VaultWasm>("vault");
export const loadNodeKit = async () =>
  new ClientKit(await loadNodeModule<KitWasm>("kit"));
