// The page that runs the GPU pipelines against the CPU module in headless Chromium (the
// e2e test e2e/vanity-gpu.test.mjs builds and serves it): the same modules, shaders and
// generated files as the bundle, laid out as the bundle lays them out.
import { defineConfig } from "vite";
import { resolve } from "node:path";
import { copyVanityGpuAssets } from "./src/vanity/gpu/bundle-assets";
import { copyFileSync, mkdirSync } from "node:fs";

const wasmDist = resolve(import.meta.dirname, "../build/wasm-dist");
const outDir = resolve(import.meta.dirname, "../build/gpu-check");

export default defineConfig({
  root: resolve(import.meta.dirname, "src/vanity/testing/gpu-check"),
  publicDir: false,
  logLevel: "warn",
  plugins: [
    {
      name: "quillory-gpu-check-assets",
      writeBundle() {
        const wasmDir = resolve(outDir, "assets/wasm");
        mkdirSync(wasmDir, { recursive: true });
        for (const file of [
          "quillory_vanity_wasm.mjs",
          "quillory_vanity_wasm.wasm",
        ])
          copyFileSync(resolve(wasmDist, file), resolve(wasmDir, file));
        copyVanityGpuAssets(
          resolve(wasmDist, "vanity-gpu"),
          resolve(outDir, "assets/vanity"),
        );
      },
    },
  ],
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: "es2022",
  },
});
