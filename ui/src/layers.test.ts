// The lint rule that keeps the interface's imports pointing down its layers, run on small
// sources placed in the real folders: a component or module that imports a layer above (or
// beside) its own is refused, one that imports below is not.
import { Linter } from "eslint";
import { resolve } from "node:path";
import tseslint from "typescript-eslint";
import { describe, expect, test } from "vitest";
import { layersPlugin } from "../eslint.layers.js";

const linter = new Linter({ configType: "flat" });
const config = [
  {
    files: ["**/*.svelte"],
    plugins: { layers: layersPlugin },
    processor: "layers/svelte",
  },
  {
    files: ["**/*.ts"],
    languageOptions: { parser: tseslint.parser },
    plugins: { layers: layersPlugin },
    rules: { "layers/direction": "error" as const },
  },
] as Linter.Config[];

function problems(file: string, code: string): string[] {
  const filename = resolve(import.meta.dirname, file);
  return linter
    .verify(code, config, { filename })
    .map((message) => message.message);
}

describe("interface layers", () => {
  test.each([
    [
      "vault/x.ts",
      'import { app } from "../lib/app.svelte";',
      "vault may not import lib",
    ],
    [
      "vault/testing/x.ts",
      'import "../../chain/session";',
      "vault may not import chain",
    ],
    ["core/x.ts", 'export * from "../wasm/core";', "core may not import wasm"],
    [
      "shell/x.ts",
      'const s = import("../screens/Welcome.svelte");',
      "shell may not import screens",
    ],
    [
      "lib/x.ts",
      'import App from "../App.svelte";',
      "lib may not import the app's top files",
    ],
    [
      "desktop/x.ts",
      'import type { VaultRequest } from "../vault/types";',
      "desktop may not import vault",
    ],
  ])("%s: %s is refused", (file, code, message) => {
    expect(problems(file, code)).toEqual([expect.stringContaining(message)]);
  });

  test.each([
    ["vault/x.ts", 'import { ok } from "../core/result";\nimport "./shapes";'],
    ["chain/x.ts", 'import type { VaultSend } from "../vault/types";'],
    ["screens/x.ts", 'import Flow from "../shell/Flow.svelte";'],
    ["x.ts", 'import "./screens/Welcome.svelte";\nimport "./vault/app";'],
  ])("%s: %s is allowed", (file, code) => {
    expect(problems(file, code)).toEqual([]);
  });

  test("a Svelte component's script is checked, at its own line", () => {
    const component =
      '<h1>Hi</h1>\n<script lang="ts">\n  let n: number = 1;\n  import { invoke } from "../desktop/invoke";\n</script>\n<p>{n}</p>\n';
    const found = linter.verify(component, config, {
      filename: resolve(import.meta.dirname, "screens/X.svelte"),
      // The ESLint command picks blocks by the config's file patterns; Linter alone needs this.
      filterCodeBlock: () => true,
    });
    expect(found.map((m) => [m.line, m.message])).toEqual([
      [4, expect.stringContaining("screens may not import desktop")],
    ]);
  });
});
