// Text contrast of every theme, measured over the tokens of the style sheet (WCAG 2 ratio).
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { THEMES } from "./settings.svelte";

const css = readFileSync(resolve(import.meta.dirname, "../app.css"), "utf8");

function block(selector: string): Record<string, string> {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) return {};
  const body = css.slice(start, css.indexOf("}", start));
  return Object.fromEntries(
    [...body.matchAll(/--([\w-]+):\s*(#[0-9a-f]{6})/gi)].map((m) => [
      m[1]!,
      m[2]!,
    ]),
  );
}

/** A theme's colours: the root's tokens with the theme's own over them. */
function tokens(theme: string): Record<string, string> {
  return { ...block(":root"), ...block(`:root[data-theme="${theme}"]`) };
}

function luminance(hex: string): number {
  const value = parseInt(hex.slice(1), 16);
  const [r, g, b] = [value >> 16, (value >> 8) & 255, value & 255].map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

function ratio(a: string, b: string): number {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high! + 0.05) / (low! + 0.05);
}

const SURFACES = ["bg", "surface", "surface-high"];
// Text drawn on the surfaces: body, help and labels, and the state colours of messages and links.
const TEXTS = [
  "text",
  "text-secondary",
  "text-tertiary",
  "danger",
  "success",
  "warning",
  "accent",
];
// Text drawn on a filled control: [text token, fill token].
const FILLED = [
  ["accent-text", "accent"],
  ["danger-text", "danger"],
];

const pairs = (theme: string) => {
  const t = tokens(theme);
  return [
    ...TEXTS.flatMap((fg) => SURFACES.map((bg) => [fg, bg] as const)),
    ...FILLED.map(([fg, bg]) => [fg!, bg!] as const),
  ].map(([fg, bg]) => ({ fg, bg, fgHex: t[fg], bgHex: t[bg] }));
};

describe.each(THEMES)("the %s theme", (theme) => {
  test.each(pairs(theme))(
    "$fg on $bg is at least 4.5:1",
    ({ fgHex, bgHex }) => {
      expect(fgHex).toBeDefined();
      expect(bgHex).toBeDefined();
      expect(ratio(fgHex!, bgHex!)).toBeGreaterThanOrEqual(4.5);
    },
  );
});
