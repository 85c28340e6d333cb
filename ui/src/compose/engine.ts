// The composer's direct operations and the transaction held for outside signers, over the
// secret core, every answer checked before it is read.
import { err, ok, type Result } from "../core/result";
import type { TxComposeModule } from "../wasm/txCompose";
import {
  composedDraft,
  isAmount as isCount,
  isObject,
  parsedAnswer,
} from "./answer";
import type { ComposedDraft, ComposeTxV1Input, Recipient } from "./types";

const isTexts = (value: unknown) =>
  Array.isArray(value) && value.every((t) => typeof t === "string");

export function composeUnsigned(
  core: TxComposeModule,
  input: ComposeTxV1Input,
): Result<ComposedDraft> {
  return composedDraft(
    "compose_tx_v1_unsigned",
    core.compose_tx_v1_unsigned(JSON.stringify(input)),
  );
}

/** The base58 lock root an output (or a multisig recipient) pays. */
export function recipientAddress(
  core: TxComposeModule,
  description: Recipient | Record<string, unknown>,
): Result<string> {
  return core.compose_tx_v1_recipient_address(JSON.stringify(description));
}

export interface TreeNode {
  label: string;
  value: string | null;
  children: TreeNode[];
}

function isTree(value: unknown): value is TreeNode {
  return (
    isObject(value) &&
    typeof value.label === "string" &&
    (value.value === null || typeof value.value === "string") &&
    Array.isArray(value.children) &&
    value.children.every(isTree)
  );
}

export interface ReviewedInput {
  name: string;
  present: boolean;
  we_authorized: boolean;
  we_signed: boolean;
  threshold: number;
  total: number;
  signatures: number;
}

export interface ReviewedOutput {
  recipient_b58: string;
  gift: number;
  is_refund: boolean;
  bridge_evm_addr: string | null;
  bridge_withdrawal: boolean;
  or_lock: boolean;
  lock_verified: boolean;
}

export interface DraftReview {
  input_count: number;
  external_total: number;
  refund_total: number;
  fee_total: number;
  multisig_inputs: ReviewedInput[];
  outputs: ReviewedOutput[];
  tree: TreeNode;
}

function isReview(value: unknown): value is DraftReview {
  if (!isObject(value)) return false;
  const counts = ["input_count", "external_total", "refund_total", "fee_total"];
  return (
    counts.every((k) => isCount(value[k])) &&
    Array.isArray(value.multisig_inputs) &&
    value.multisig_inputs.every(
      (i) =>
        isObject(i) &&
        typeof i.name === "string" &&
        typeof i.present === "boolean" &&
        typeof i.we_authorized === "boolean" &&
        typeof i.we_signed === "boolean" &&
        isCount(i.threshold) &&
        isCount(i.total),
    ) &&
    Array.isArray(value.outputs) &&
    value.outputs.every(
      (o) =>
        isObject(o) &&
        typeof o.recipient_b58 === "string" &&
        isCount(o.gift) &&
        typeof o.is_refund === "boolean" &&
        (o.bridge_evm_addr === null || typeof o.bridge_evm_addr === "string") &&
        typeof o.or_lock === "boolean" &&
        typeof o.lock_verified === "boolean",
    ) &&
    isTree(value.tree)
  );
}

export function reviewDraft(
  core: TxComposeModule,
  walletJam: Uint8Array,
  viewerAddress: string,
): Result<DraftReview> {
  return parsedAnswer(
    "review_draft",
    core.review_draft(walletJam, viewerAddress),
    isReview,
  );
}

export function inspectTx(
  core: TxComposeModule,
  jam: Uint8Array,
): Result<TreeNode> {
  return parsedAnswer("inspect_tx", core.inspect_tx(jam), isTree);
}

export interface TransactionInfo {
  input_count: number;
  shape: string;
  tx_id: string;
  version: number;
}

export interface SigningInput {
  name: string;
  sig_hash: string;
  fee: number;
  threshold: number;
  pkhs: string[];
  signed_by: string[];
}

/** A signature made elsewhere: the point text of the key and the two 8-limb halves. */
export interface OutsideSignature {
  name: string;
  pubkey: string;
  chal: number[];
  sig: number[];
}

const isInfo = (v: unknown): v is TransactionInfo =>
  isObject(v) &&
  isCount(v.input_count) &&
  typeof v.shape === "string" &&
  typeof v.tx_id === "string" &&
  v.version === 1;

const isSigningInputs = (v: unknown): v is SigningInput[] =>
  Array.isArray(v) &&
  v.every(
    (i) =>
      isObject(i) &&
      typeof i.name === "string" &&
      typeof i.sig_hash === "string" &&
      isCount(i.fee) &&
      isCount(i.threshold) &&
      isTexts(i.pkhs) &&
      isTexts(i.signed_by),
  );

/** A wallet-form transaction whose spends are signed outside the core. */
export class ParsedTransaction {
  private constructor(
    private readonly core: TxComposeModule,
    private bytes: Uint8Array,
    readonly info: TransactionInfo,
  ) {}

  static parse(
    core: TxComposeModule,
    walletJam: Uint8Array,
  ): Result<ParsedTransaction> {
    const info = parsedAnswer(
      "parsedTxInfo",
      core.parsedTxInfo(walletJam),
      isInfo,
    );
    if (!info.ok) return info;
    return ok(new ParsedTransaction(core, walletJam.slice(), info.value));
  }

  get_signing_inputs(): Result<SigningInput[]> {
    return parsedAnswer(
      "parsedTxSigningInputs",
      this.core.parsedTxSigningInputs(this.bytes),
      isSigningInputs,
    );
  }

  /** Every signature is applied, or none. */
  apply_signatures(signatures: OutsideSignature[]): Result<undefined> {
    const next = this.core.parsedTxApplySignatures(
      this.bytes,
      JSON.stringify(signatures),
    );
    if (!next.ok) return next;
    if (!(next.value instanceof Uint8Array))
      return err("Invalid parsedTxApplySignatures response from WASM");
    const info = parsedAnswer(
      "parsedTxInfo",
      this.core.parsedTxInfo(next.value),
      isInfo,
    );
    if (!info.ok) return info;
    this.bytes = next.value;
    Object.assign(this.info, info.value);
    return ok(undefined);
  }

  to_bytes(): Uint8Array {
    return this.bytes.slice();
  }
}
