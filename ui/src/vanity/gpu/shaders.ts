// The WGSL sources of the two pipelines (served from the vanity folder of the bundle), their
// compilation with the compiler's messages, and the generator table of the phrase pipeline.
import { WebGpuUnavailableError } from "./device";

/** Where the bundle serves the shaders and the generated files. */
export const VANITY_ASSET_BASE = "/assets/vanity/";

const COMMON = [
  "shaders/field.wgsl",
  "generated/constants.wgsl",
  "shaders/cheetah.wgsl",
  "shaders/tip5.wgsl",
  "shaders/encoding.wgsl",
];
export const POINT_SHADERS = [...COMMON, "shaders/search.wgsl"];
export const MNEMONIC_SHADERS = [
  ...COMMON,
  "shaders/sha512.wgsl",
  "shaders/fixed-base.wgsl",
  "shaders/mnemonic.wgsl",
];
export const GENERATOR_TABLE = "generated/generator-table.bin";
export const GENERATOR_TABLE_BYTES = 64 * 16 * 96;

export const SHADER_MESSAGES = {
  compile:
    "This GPU cannot compile the address-generation shaders. Using CPU / WASM.",
  table: "Cannot load the generator table. Run the browser build first.",
  tableLength: "Invalid generator table length.",
} as const;

/** A shader failure, with the compiler's error lines ("line:column: text") when it gave any. */
export class ShaderCompileError extends WebGpuUnavailableError {
  constructor(readonly compilerMessages: string) {
    super(SHADER_MESSAGES.compile);
  }
}

export type Fetch = (url: string) => Promise<Response>;

export interface AssetSource {
  base: string;
  fetch: Fetch;
}

export const bundledAssets = (): AssetSource => ({
  base: VANITY_ASSET_BASE,
  fetch: (url) => fetch(url),
});

async function fetchOk(assets: AssetSource, path: string): Promise<Response> {
  const response = await assets.fetch(assets.base + path);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response;
}

/** The pipeline's sources joined with a newline between files. */
export async function loadShaderSource(
  assets: AssetSource,
  files: readonly string[],
): Promise<string> {
  const parts: string[] = [];
  for (const path of files) {
    try {
      parts.push(await (await fetchOk(assets, path)).text());
    } catch {
      throw new Error(`Cannot load ${path}. Run the browser build first.`);
    }
  }
  return parts.join("\n");
}

export async function loadGeneratorTable(
  assets: AssetSource,
): Promise<ArrayBuffer> {
  let table: ArrayBuffer;
  try {
    table = await (await fetchOk(assets, GENERATOR_TABLE)).arrayBuffer();
  } catch {
    throw new Error(SHADER_MESSAGES.table);
  }
  if (table.byteLength !== GENERATOR_TABLE_BYTES)
    throw new Error(SHADER_MESSAGES.tableLength);
  return table;
}

/** Compiles the source and builds one compute pipeline per entry point. */
export async function compilePipelines(
  device: GPUDevice,
  code: string,
  layout: GPUPipelineLayout | "auto",
  entryPoints: readonly string[],
): Promise<GPUComputePipeline[]> {
  const module = device.createShaderModule({ code });
  const info = await module.getCompilationInfo();
  const errors = info.messages
    .filter((m) => m.type === "error")
    .map((m) => `${m.lineNum}:${m.linePos}: ${m.message}`);
  if (errors.length > 0) {
    console.warn(
      "[VanityGpu] shader compilation failed:\n" + errors.join("\n"),
    );
    throw new ShaderCompileError(errors.join("\n"));
  }
  try {
    return await Promise.all(
      entryPoints.map((entryPoint) =>
        device.createComputePipelineAsync({
          layout,
          compute: { module, entryPoint },
        }),
      ),
    );
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    console.warn("[VanityGpu] pipeline creation failed: " + text);
    throw new ShaderCompileError(text);
  }
}
