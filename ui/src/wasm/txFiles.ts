// Transaction files in the secret core, on public data only. Payloads are base64 texts of jams;
// conversions answer base64 texts, inspection and the send request answer JSON texts.
import type { Result } from "../core/result";

export interface TxFilesModule {
  toRawTxJam(base64Jam: string): Result<string>;
  toWalletTxJam(base64Jam: string): Result<string>;
  inspectTxJam(base64Jam: string): Result<string>;
  /** The public API's send request for a raw transaction, with its spends' names and proof forms. */
  rawTxSendRequest(base64RawJam: string): Result<string>;
}
