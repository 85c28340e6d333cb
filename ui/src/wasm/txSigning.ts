// Payments and transaction files in the secret core. The signing operations take the vault
// record, its handle and a wallet's nickname: the key is read and used inside the core and never
// crosses into JavaScript. Payloads are JSON texts or base64 texts of jams.
import type { Result } from "../core/result";

export interface TxSigningModule {
  createAndSignTx(
    record: string,
    vaultKey: number,
    nickname: string,
    notesJson: string,
    recipientsJson: string,
  ): Result<string>;
  createAndSignTxWithOptions(
    record: string,
    vaultKey: number,
    nickname: string,
    notesJson: string,
    recipientsJson: string,
    privateOutputs: boolean,
    chainHeight: number | null,
  ): Result<string>;
  signTxJam(
    record: string,
    vaultKey: number,
    nickname: string,
    base64Jam: string,
  ): Result<string>;
  signTxJamSelected(
    record: string,
    vaultKey: number,
    nickname: string,
    base64Jam: string,
    selectedSpends: string[],
  ): Result<string>;
  composeUnsignedTx(
    address: string,
    notesJson: string,
    recipientsJson: string,
    chainHeight: number | null,
  ): Result<string>;
  verifySignedDraft(draft: string, signed: string): Result<undefined>;
  verifyPartialSignedDraft(draft: string, signed: string): Result<undefined>;
  merge_signed_tx(first: Uint8Array, second: Uint8Array): Result<Uint8Array>;
  /** The largest single payment to `recipient` after the fee, in nicks as decimal text. */
  maxSendAmount(
    senderAddress: string,
    notesJson: string,
    recipient: string,
    privateOutputs: boolean,
    chainHeight: number | null,
  ): Result<string>;
  getMinNetworkFee(): Result<string>;
  getBaseFeePerWord(): Result<string>;
}
