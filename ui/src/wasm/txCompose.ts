// The advanced composer and what reads its drafts, in the secret core, on public data only.
// Inputs and structured answers are JSON texts; transaction bytes cross as Uint8Arrays.
import type { Result } from "../core/result";

/** What the composer answers: the draft in both forms, its id and its summary as JSON text. */
export interface RawComposedTransaction {
  wallet_jam: Uint8Array;
  raw_jam: Uint8Array;
  tx_id: string;
  summary_json: string;
}

export interface TxComposeModule {
  compose_tx_v1_min_inputs(inputJson: string): Result<RawComposedTransaction>;
  compose_tx_v1_unsigned(inputJson: string): Result<RawComposedTransaction>;
  compose_tx_v1_recipient_address(descriptionJson: string): Result<string>;
  review_draft(walletJam: Uint8Array, viewerAddress: string): Result<string>;
  inspect_tx(jam: Uint8Array): Result<string>;
  parsedTxInfo(walletJam: Uint8Array): Result<string>;
  parsedTxSigningInputs(walletJam: Uint8Array): Result<string>;
  parsedTxApplySignatures(
    walletJam: Uint8Array,
    signaturesJson: string,
  ): Result<Uint8Array>;
}
