import { describe, expect, test } from "vitest";
import {
  copySecret,
  SECRET_CLIPBOARD_MS,
  type ClipboardLike,
} from "./clipboard";

function board(): ClipboardLike & { text: string } {
  return {
    text: "",
    async writeText(t) {
      this.text = t;
    },
    async readText() {
      return this.text;
    },
  };
}

describe("a copied phrase", () => {
  test.each([
    ["still on the clipboard is removed", null, ""],
    ["replaced by another copy stays replaced", "other text", "other text"],
  ])("%s after a minute", async (_, replacement, expected) => {
    const clipboard = board();
    const timers: [() => void, number][] = [];
    await copySecret("word ".repeat(24), clipboard, (run, ms) =>
      timers.push([run, ms]),
    );
    expect(clipboard.text).toBe("word ".repeat(24));
    if (replacement !== null) clipboard.text = replacement;
    expect(timers.map(([, ms]) => ms)).toEqual([SECRET_CLIPBOARD_MS]);
    timers[0]![0]();
    await new Promise((done) => setTimeout(done, 0));
    expect(clipboard.text).toBe(expected);
  });
});
