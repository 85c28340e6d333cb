// What the web-view benchmarks of the phrase search share: the module's ES glue and binary as
// they are handed to the page, and the start of a search that never matches, which runs in the
// page or in a worker (it is passed there as source text).
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "../../e2e/lib/webdriver.mjs";

const dist = join(repoRoot, "build/wasm-dist");

/**
 * The ES glue, MODULE_DIR's own when it has one: a binary whose imports changed does not run
 * with another build's glue. Imported from a blob, it has no base address to name its (unused)
 * .wasm by.
 */
export function esGlue(moduleDir = dist) {
  const own = join(moduleDir, "quillory_vanity_wasm.mjs");
  return readFileSync(
    existsSync(own) ? own : join(dist, "quillory_vanity_wasm.mjs"),
    "utf8",
  ).replaceAll("import.meta.url", JSON.stringify("http://localhost/"));
}

/** The module's binary in base64, from MODULE_DIR (both flavours share one .wasm). */
export function moduleBase64(moduleDir = dist) {
  return readFileSync(
    join(moduleDir, "quillory_vanity_wasm.node.wasm"),
  ).toString("base64");
}

// A leading 1 followed by more digits never occurs, so the search never stops early.
export async function startUnmatchableSearch(glueUrl, binary) {
  const factory = (await import(glueUrl)).default;
  const m = await factory({ wasmBinary: binary });
  const value = (answer) => {
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  };
  const { lanes } = value(m.vanity_lanes());
  value(m.vanity_set_prefix("11", false));
  value(m.vanity_mnemonic_start(crypto.getRandomValues(new Uint8Array(32))));
  return { lanes, batch: () => value(m.vanity_mnemonic_batch(lanes)).tested };
}
