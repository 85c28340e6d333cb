// Types of eslint.layers.js, for the test that checks the rule.
import type { ESLint } from "eslint";

export const LAYERS: Record<string, string[]>;
export const layersPlugin: ESLint.Plugin;
