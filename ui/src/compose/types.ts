// The composer's request and answers, as the builder and the worker exchange them.

/** An input note as the composer takes it. */
export interface ComposerNote {
  name_first: string;
  name_last: string;
  origin_page: number;
  assets: number;
  version: number;
  note_data: Record<string, unknown>;
}

export type Recipient = string | { m: number; pkhs: string[] };

export interface Timelock {
  rel_min?: number | null;
  rel_max?: number | null;
  abs_min?: number | null;
  abs_max?: number | null;
}

export interface OutputBranch {
  recipient?: Recipient;
  timelock?: Timelock;
  hashlock?: string[];
  burn?: boolean;
}

export interface OutputSpec extends OutputBranch {
  amount: number;
  lock_root_only?: boolean;
  or_branches?: OutputBranch[];
}

/** The composition input (ComposeTxV1Input). */
export interface ComposeTxV1Input {
  source_pkh: string;
  notes: ComposerNote[];
  outputs: OutputSpec[];
  manual_inputs?: boolean | string[] | null;
  current_height?: number | null;
  coinbase_rel_min?: number | null;
  bythos_phase?: boolean | null;
  base_fee?: number | string | null;
  input_fee_divisor?: number | null;
  min_fee?: number | string | null;
  source_multisig?: { m: number; pkhs: string[] } | null;
  source_or_lock?: {
    branches: OutputBranch[];
    spend_branch: number;
    preimages: number[][];
  } | null;
}

export interface SpendSummary {
  name: string;
  fee: number;
  refund: number;
  outputs: { lock_root: string; gift: number }[];
}

export interface ComposeSummary {
  tx_id: string;
  inputs_used: string[];
  total_fees: number;
  spends: SpendSummary[];
  outputs: { lock_root: string; gift: number }[];
}

/** A composed draft: the wallet form's bytes, its summary and its id. */
export interface ComposedDraft {
  bytes: Uint8Array;
  summary: ComposeSummary;
  txId: string;
}
