import { defineConfig } from "vitest/config";
import { svelte } from "@sveltejs/vite-plugin-svelte";
import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { copyVanityGpuAssets } from "./src/vanity/gpu/bundle-assets";
import { copyShippedWasm } from "./src/wasm/bundle-files";

const wasmDist = resolve(__dirname, "../build/wasm-dist");
const releaseSettingsFile = resolve(
  __dirname,
  "../build/wasm/generated/release_settings.json",
);

// The provider's addresses come from the release settings that CMake also compiles into the
// host (cmake/ReleaseSettings.cmake), so the page and the host's allow-lists name the same
// origin. A bundle is never built without them; tests pass their own network.
function releaseSettings(): Record<string, string> {
  if (!existsSync(releaseSettingsFile)) return {};
  const settings = readFileSync(releaseSettingsFile, "utf8");
  return { __QUILLORY_RELEASE__: JSON.stringify(JSON.parse(settings)) };
}

function requireReleaseSettings() {
  return {
    name: "quillory-release-settings",
    apply: "build" as const,
    buildStart() {
      if (!existsSync(releaseSettingsFile))
        throw new Error(
          `missing ${releaseSettingsFile}: configure the wasm preset first`,
        );
    },
  };
}

// The WebAssembly modules are built by CMake, outside Vite; they ship beside the bundle under
// /assets/wasm/ and are loaded at run time, so the bundler never rewrites their glue. Only the
// modules the interface loads are copied, by name.
function copyWasmModules() {
  return {
    name: "quillory-copy-wasm",
    writeBundle(options: { dir?: string }) {
      const dir = options.dir ?? "dist";
      copyShippedWasm(wasmDist, resolve(dir, "assets/wasm"));
      copyVanityGpuAssets(
        resolve(wasmDist, "vanity-gpu"),
        resolve(dir, "assets/vanity"),
      );
    },
  };
}

export default defineConfig({
  plugins: [svelte(), copyWasmModules(), requireReleaseSettings()],
  define: releaseSettings(),
  publicDir: resolve(__dirname, "../assets"),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: "es2022",
    rollupOptions: {
      // The vault engine is its own entry with a stable name, so the screens and a debugging
      // session of the page share the one module instance (and its one unlocked handle).
      preserveEntrySignatures: "exports-only",
      input: {
        index: resolve(__dirname, "index.html"),
        "vault-engine": resolve(__dirname, "src/vault/app.ts"),
      },
      output: {
        entryFileNames: (chunk: { name: string }) =>
          chunk.name === "vault-engine"
            ? "assets/vault-engine.js"
            : "assets/[name]-[hash].js",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts"],
    testTimeout: 60000,
    hookTimeout: 60000,
    environment: "node",
  },
});
