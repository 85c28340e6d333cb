// Reading Nockchain's keys.export files: the key core's WebAssembly reader returns the summary,
// of which onboarding needs only the recovery phrases.
import { loadCore } from "../wasm/core";

interface KeyfileSummary {
  seedphrases: unknown[];
}

export async function parseWalletKeyfile(
  bytes: Uint8Array,
): Promise<unknown[]> {
  const keys = await loadCore();
  const summary = JSON.parse(
    keys.parse_wallet_keyfile(bytes),
  ) as KeyfileSummary;
  if (!Array.isArray(summary.seedphrases)) {
    throw new Error("Invalid parse_wallet_keyfile response from WASM");
  }
  return summary.seedphrases;
}
