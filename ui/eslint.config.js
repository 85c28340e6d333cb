// Type-aware checks for the TypeScript sources: every promise is awaited or handled on purpose,
// and every switch over a union names each member. Imports of every source, Svelte components
// included, point down the interface's layers (eslint.layers.js).
import tseslint from "typescript-eslint";
import { layersPlugin } from "./eslint.layers.js";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "src/chain/generated/**"] },
  {
    files: ["src/**/*.ts", "vite.config.ts", "vite.gpu-check.config.ts"],
    ignores: ["**/*.svelte/**"],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
    plugins: { "@typescript-eslint": tseslint.plugin },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
      // A `default` is an explicit choice to cover the rest.
      "@typescript-eslint/switch-exhaustiveness-check": [
        "error",
        { considerDefaultExhaustiveForUnions: true },
      ],
    },
  },
  {
    files: ["src/**/*.svelte"],
    plugins: { layers: layersPlugin },
    processor: "layers/svelte",
  },
  {
    files: ["src/**/*.svelte/*.ts"],
    languageOptions: { parser: tseslint.parser },
  },
  {
    files: ["src/**/*.ts"],
    plugins: { layers: layersPlugin },
    rules: { "layers/direction": "error" },
  },
);
