// The composer worker's messages: one request in, one answer out.
import type { ComposeSummary, ComposeTxV1Input } from "./types";

export interface ComposeRequest {
  input: ComposeTxV1Input;
}

export type ComposeReply =
  | { bytes: Uint8Array; summary: ComposeSummary; txId: string }
  | { error: string };
