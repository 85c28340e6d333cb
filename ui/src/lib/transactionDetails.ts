// One transaction as the details screen shows it. The screen is opened with the transaction it
// was clicked on (a row of home or history); what the wallet knows now about the same id wins:
// its pending entry while one exists, then the confirmed history entry (block height, status).
import { err, ok, type Result } from "../core/result";
import type { PendingTransaction } from "../chain/pending";
// The pending entry's wording, for the screen (screens read the chain layer through lib).
export {
  CLEAR_PENDING_CONFIRMATION,
  shownStatus,
  submissionLabel,
} from "../chain/pending";

type Json = Record<string, unknown>;
const text = (v: unknown) => (typeof v === "string" && v ? v : undefined);
const count = (v: unknown) =>
  typeof v === "number" && Number.isFinite(v) ? v : undefined;

export interface DetailsWallet {
  addresses: string[];
  transactions?: unknown[];
  pendingTransactions?: PendingTransaction[];
}

export interface TransactionView {
  txId: string;
  kind: "sent" | "received" | "self";
  title: string;
  amount: number;
  fee: number;
  timestamp: unknown;
  from?: string;
  to?: string;
  blockHeight?: number;
  bridge?: Json;
  /** The live pending entry, while the payment is unconfirmed. */
  pending?: PendingTransaction;
}

const TITLES = { sent: "Sent", received: "Received", self: "Consolidation" };

function kindOf(
  type: unknown,
  from: string | undefined,
  to: string | undefined,
  own: string | undefined,
): TransactionView["kind"] {
  if (type === "sent" || type === "received" || type === "self") return type;
  if (own && from === own && to === own) return "self";
  if (own && to === own) return "received";
  return "sent";
}

/** The view of the transaction passed in route data, completed from the wallet's own records. */
export function transactionView(
  passed: unknown,
  wallet: DetailsWallet | null,
): TransactionView | null {
  const given = (passed ?? {}) as Json;
  const txId = text(given.txId);
  if (!txId) return null;
  const pending = wallet?.pendingTransactions?.find((p) => p.txId === txId);
  const history = (wallet?.transactions ?? []).find(
    (h) => (h as Json).txId === txId,
  ) as Json | undefined;
  const source: Json = { ...given, ...(history ?? {}) };
  const bridge = (pending?.bridge ?? source.bridge) as Json | undefined;
  const from = pending?.fromAddress ?? text(source.from);
  const to = pending
    ? (text(bridge?.destination) ?? pending.recipients[0]?.address)
    : (text(source.to) ?? text(bridge?.destination));
  const own = wallet?.addresses[0];
  const kind = pending ? "sent" : kindOf(source.type, from, to, own);
  return {
    txId,
    kind,
    title: bridge ? "Bridge to Base" : TITLES[kind],
    amount: pending?.totalAmount ?? count(source.amount) ?? 0,
    fee: pending?.fee ?? count(source.fee) ?? 0,
    timestamp: pending?.timestamp ?? source.timestamp,
    from,
    to,
    blockHeight: count(source.blockHeight) || undefined,
    bridge,
    pending,
  };
}

/** Details: up to 16 characters as they are, else the first 8 and the last 8. */
export function detailsShort(value: string): string {
  return value.length <= 16
    ? value
    : `${value.slice(0, 8)}...${value.slice(-8)}`;
}

/** month/day/year and 24-hour time with seconds; seconds and milliseconds are both read. */
export function timestampText(value: unknown): string {
  const number = typeof value === "number" ? value : Number.NaN;
  // Below 10^12 a timestamp is in seconds (10^12 ms is 2001; 10^12 s is far beyond any date).
  const ms = Math.abs(number) < 1e12 ? number * 1000 : number;
  const date = new Date(ms);
  if (!Number.isFinite(number) || Number.isNaN(date.getTime()))
    return "Invalid date";
  return date.toLocaleString("en-US", {
    month: "2-digit",
    day: "2-digit",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  });
}

/** Small fees read in nicks with their NOCK value beside them; others in NOCK. */
export const SMALL_FEE_NICKS = 100;

export const DETAILS_TEXTS = {
  noPayload: "Missing wallet transaction payload for this pending entry.",
  prepareFailed: "Failed to prepare wallet transaction file.",
  inspectFailed: "Failed to inspect wallet transaction payload.",
} as const;

export interface WalletFileDeps {
  toWalletTxJam(base64: string): Promise<Result<string>>;
  inspectTxJam(
    base64: string,
  ): Promise<Result<{ spends: { isFullySigned: boolean }[] }>>;
}

/** The wallet-form file of a pending entry: its name (by id, ".tx" or ".psnt") and its bytes. */
export async function walletTransactionFile(
  entry: Pick<PendingTransaction, "txId" | "signedTx">,
  deps: WalletFileDeps,
): Promise<Result<{ name: string; bytes: Uint8Array }>> {
  if (!entry.signedTx) return err(DETAILS_TEXTS.noPayload);
  const wallet = await deps.toWalletTxJam(entry.signedTx);
  if (!wallet.ok) return err(DETAILS_TEXTS.prepareFailed);
  const view = await deps.inspectTxJam(wallet.value);
  if (!view.ok) return err(DETAILS_TEXTS.inspectFailed);
  const signed =
    view.value.spends.length > 0 &&
    view.value.spends.every((s) => s.isFullySigned);
  let bytes: Uint8Array;
  try {
    bytes = Uint8Array.from(atob(wallet.value), (c) => c.charCodeAt(0));
  } catch {
    return err(DETAILS_TEXTS.prepareFailed);
  }
  return ok({ name: `${entry.txId}${signed ? ".tx" : ".psnt"}`, bytes });
}
