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

const logoPath = "/quillory-logo.svg";
const logoFile = resolve(__dirname, "../assets", `.${logoPath}`);

// The entry document's first frame needs nothing beyond the document. WebKit holds the first
// paint while a stylesheet in the head is loading, and until the document holds enough to see
// (here, the logo's pixels); every fetch goes through the host's scheme handler, in turn with
// everything else the host does at start-up. So the loading view carries its own rules (in
// index.html), its logo comes as a data: URL, and the stylesheet Vite writes into the head is
// moved to the end of the body: the entry module still runs only once it has loaded, as a
// deferred script waits for the document's stylesheets. The interface's own loading view shows
// the logo by its URL, so the logo is preloaded after the stylesheet: it is decoded by the time
// that view replaces the document's, and nothing goes blank.
function entryDocument() {
  return {
    name: "quillory-entry-document",
    apply: "build" as const,
    transformIndexHtml: {
      order: "post" as const,
      handler(html: string) {
        const sheets =
          html.match(/[ \t]*<link rel="stylesheet"[^>]*>\n?/g) ?? [];
        if (sheets.length === 0)
          throw new Error("no stylesheet in the entry document");
        const logo =
          "data:image/svg+xml," +
          encodeURIComponent(readFileSync(logoFile, "utf8").trim());
        const inlined = html.replace(
          /src="\/quillory-logo\.svg"([^>]*?)\s+data-inline/,
          `src="${logo}"$1`,
        );
        if (inlined === html)
          throw new Error("no inline logo in the entry document");
        const body = sheets.reduce(
          (page, sheet) => page.replace(sheet, ""),
          inlined,
        );
        const moved = sheets.map((sheet) => `  ${sheet.trim()}\n`).join("");
        const preload = `<link rel="preload" href="${logoPath}" as="image">`;
        return body.replace("</body>", `${moved}    ${preload}\n  </body>`);
      },
    },
  };
}

export default defineConfig({
  plugins: [
    svelte(),
    copyWasmModules(),
    requireReleaseSettings(),
    entryDocument(),
  ],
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
