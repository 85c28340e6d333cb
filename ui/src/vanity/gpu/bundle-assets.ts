// Build time: puts the GPU search's files into the bundle's vanity folder: the WGSL sources
// from ui/src/vanity/shaders and the constants and generator table that the wasm build
// generates from the core (build/wasm-dist/vanity-gpu). A missing file fails the build.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { GENERATOR_TABLE, MNEMONIC_SHADERS, POINT_SHADERS } from "./shaders";

const SHADER_SOURCES = resolve(import.meta.dirname, "..");

/** Copies every file the pipelines fetch into `to` (the bundle's vanity folder). */
export function copyVanityGpuAssets(generated: string, to: string): string[] {
  const files = [
    ...new Set([...MNEMONIC_SHADERS, ...POINT_SHADERS, GENERATOR_TABLE]),
  ];
  const source = (file: string) =>
    file.startsWith("generated/")
      ? resolve(generated, file.slice("generated/".length))
      : resolve(SHADER_SOURCES, file);
  const missing = files.filter((file) => !existsSync(source(file)));
  if (missing.length > 0)
    throw new Error(
      `missing ${missing.map(source).join(", ")}: build the wasm preset first`,
    );
  for (const file of files) {
    mkdirSync(dirname(resolve(to, file)), { recursive: true });
    copyFileSync(source(file), resolve(to, file));
  }
  return files;
}
