// The interface's layers and the lint rule that keeps imports pointing down. Each folder under
// src/ is one layer and may import only the layers listed for it; the files at the top of src/
// (the entry, the app frame, the route outlet) compose everything. docs/ARCHITECTURE.md
// ("Interface layers") explains the table.
import { dirname, relative, resolve, sep } from "node:path";

export const LAYERS = {
  core: [],
  wasm: ["core"],
  desktop: ["core"],
  vault: ["core", "wasm", "desktop"],
  chain: ["core", "wasm", "desktop", "vault"],
  vanity: ["core", "wasm"],
  compose: ["core", "wasm"],
  lib: ["core", "wasm", "desktop", "vault", "chain", "vanity", "compose"],
  shell: ["core", "lib"],
  screens: ["core", "lib", "shell"],
};

const SRC = resolve(import.meta.dirname, "src");

/** The layer a file belongs to: its first folder under src/, or "" for the top of src/. */
function layerOf(file) {
  const path = relative(SRC, file);
  if (path.startsWith("..")) return null;
  const parts = path.split(sep);
  return parts.length > 1 ? parts[0] : "";
}

const layerRule = {
  meta: {
    type: "problem",
    messages: {
      up: "{{from}} may not import {{to}}: a layer imports only {{allowed}}",
      unknown: "{{folder}} is not a layer of the interface (eslint.layers.js)",
    },
    schema: [],
  },
  create(context) {
    const file = context.physicalFilename;
    const from = layerOf(file);
    if (from === null || from === "") return {};
    const allowed = LAYERS[from];
    function check(node, specifier) {
      if (typeof specifier !== "string" || !specifier.startsWith(".")) return;
      const to = layerOf(resolve(dirname(file), specifier));
      if (to === null || to === from) return;
      if (allowed === undefined) {
        context.report({ node, messageId: "unknown", data: { folder: from } });
      } else if (!allowed.includes(to)) {
        context.report({
          node,
          messageId: "up",
          data: {
            from,
            to: to || "the app's top files",
            allowed: allowed.join(", ") || "nothing of the app",
          },
        });
      }
    }
    return {
      ImportDeclaration: (node) => check(node, node.source.value),
      ExportNamedDeclaration: (node) => check(node, node.source?.value),
      ExportAllDeclaration: (node) => check(node, node.source.value),
      ImportExpression: (node) => check(node, node.source.value),
    };
  },
};

// Svelte components are linted through their <script> blocks: everything else is blanked out,
// keeping line breaks, so reported lines and columns are the component's own.
const SCRIPT = /(<script\b[^>]*>)([\s\S]*?)(<\/script>)/g;
const blank = (text) => text.replace(/[^\n]/g, " ");

const svelteScripts = {
  preprocess(text) {
    let kept = "";
    let last = 0;
    for (const match of text.matchAll(SCRIPT)) {
      const start = match.index + match[1].length;
      kept += blank(text.slice(last, start)) + match[2];
      last = start + match[2].length;
    }
    return [{ text: kept + blank(text.slice(last)), filename: "script.ts" }];
  },
  postprocess: (messages) => messages.flat(),
  supportsAutofix: false,
};

export const layersPlugin = {
  rules: { direction: layerRule },
  processors: { svelte: svelteScripts },
};
