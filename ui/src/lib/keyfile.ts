// Reading Nockchain's keys.export files: the key core's WebAssembly reader returns the summary,
// of which onboarding needs only the recovery phrases.
import { andThen, err, ok, type Result } from "../core/result";
import { loadCore } from "../wasm/core";

export async function parseWalletKeyfile(
  bytes: Uint8Array,
): Promise<Result<unknown[]>> {
  const keys = await loadCore();
  return andThen(keys.parse_wallet_keyfile(bytes), (text) => {
    const summary = JSON.parse(text) as { seedphrases?: unknown };
    return Array.isArray(summary.seedphrases)
      ? ok(summary.seedphrases)
      : err("Invalid parse_wallet_keyfile response from WASM");
  });
}
