// Build time: puts the shipped modules' files into the bundle, copied by name. A listed file
// that is missing fails the build; everything else in the source folder (modules no screen
// loads, the Node twins, files left over from earlier builds) stays out.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { shippedWasmFiles } from "./modules";

/** Copies the shipped modules from `from` into `to` and answers the file names copied. */
export function copyShippedWasm(from: string, to: string): string[] {
  const files = shippedWasmFiles();
  const missing = files.filter((file) => !existsSync(resolve(from, file)));
  if (missing.length > 0)
    throw new Error(
      `missing ${missing.join(", ")} in ${from}: build the wasm preset first`,
    );
  mkdirSync(to, { recursive: true });
  for (const file of files)
    copyFileSync(resolve(from, file), resolve(to, file));
  return files;
}
