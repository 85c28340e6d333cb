import { mkdtempSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { copyShippedWasm } from "./bundle-files";
import { SHIPPED_WASM_MODULES, shippedWasmFiles } from "./modules";

function folderWith(files: string[]): string {
  const folder = mkdtempSync(join(tmpdir(), "wasm-dist-"));
  for (const file of files) writeFileSync(join(folder, file), file);
  return folder;
}

describe("the wasm files of the bundle", () => {
  test("are the shipped modules' glue and binary, and nothing else", () => {
    const from = folderWith([
      ...shippedWasmFiles(),
      "quillory_chain_wasm.mjs", // a module no screen loads, left from an earlier build
      "quillory_chain_wasm.wasm",
      "quillory_core_wasm.node.cjs",
      "quillory_core_wasm.node.wasm",
    ]);
    const to = join(from, "bundle");
    copyShippedWasm(from, to);
    expect(readdirSync(to).sort()).toEqual(shippedWasmFiles().sort());
    expect(shippedWasmFiles()).toHaveLength(2 * SHIPPED_WASM_MODULES.length);
  });

  test("fail the build when a shipped file is missing", () => {
    const from = folderWith(shippedWasmFiles().slice(1));
    expect(() => copyShippedWasm(from, join(from, "bundle"))).toThrow(
      `missing ${shippedWasmFiles()[0]}`,
    );
  });
});
