// Reading Nockchain's keys.export files belongs to the key core's WebAssembly helpers.
export async function parseWalletKeyfile(
  bytes: Uint8Array,
): Promise<unknown[]> {
  void bytes;
  throw new Error("Reading keys.export files is not available in this build");
}
