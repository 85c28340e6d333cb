// What the activity lists show: pending payments first, then the confirmed history that is not
// pending. The home screen shows the first ten as short rows, the history screen every one as
// a card; both open the same item in the transaction details.
import type { HistoryEntry } from "../chain/classify";
import type { TransactionSummary } from "../chain/reads";
import {
  shownStatus,
  type PendingTransaction,
  type ShownStatus,
} from "../chain/pending";
import { shortAddress } from "./amounts";

/** One entry of a list, and what the transaction details screen receives as its route data. */
export interface ActivityItem extends TransactionSummary {
  status: string;
  isCoinbase?: boolean;
  type?: string;
  bridge?: unknown;
  isPending: boolean;
}

type Pending = PendingTransaction;

/** An item with the pending record it came from, whose state is read when it is shown. */
export interface Listed {
  item: ActivityItem;
  pending?: Pending;
}

const RECENT = 10;

const str = (value: unknown) => (typeof value === "string" ? value : undefined);

/** An entry whose own `status` (not a field the wallet writes) says confirmed is not counted. */
const unconfirmed = (pending: Pending[] | undefined) =>
  (pending ?? []).filter((p) => !("status" in p && p.status === "confirmed"));

export function pendingTotal(pending: Pending[] | undefined): number {
  return unconfirmed(pending).reduce(
    (sum, p) => sum + p.totalAmount + p.fee,
    0,
  );
}

export function shownBalance(
  balance: number,
  pending: Pending[] | undefined,
): number {
  return Math.max(0, balance - pendingTotal(pending));
}

export function pendingItem(p: Pending): ActivityItem {
  const bridge = p.bridge as Record<string, unknown> | undefined;
  return {
    txId: p.txId,
    amount: p.totalAmount,
    fee: p.fee,
    timestamp: p.timestamp,
    bridge,
    from: p.fromAddress,
    to: str(bridge?.destination) ?? p.recipients[0]?.address,
    type: "sent",
    status: p.submissionStatus ?? "pending",
    isPending: true,
  };
}

/** What the history says of stored pending entries that did not read as payments; nothing when
 *  there are none. They are not lost, so the line informs rather than warns. */
export function unreadablePendingNote(count: number): string {
  if (count === 0) return "";
  const entries =
    count === 1 ? "1 saved pending entry" : `${count} saved pending entries`;
  return `${entries} could not be read and ${count === 1 ? "is" : "are"} not listed. The wallet file keeps ${count === 1 ? "it" : "them"} unchanged.`;
}

/** Pending entries not yet confirmed, then the history entries that are not among them. */
export function activityList(
  pending: Pending[] | undefined,
  history: unknown[] | undefined,
): Listed[] {
  const open = unconfirmed(pending);
  const pendingIds = new Set(open.map((p) => p.txId));
  const confirmed = ((history ?? []) as HistoryEntry[]).filter(
    (e) => !pendingIds.has(e.txId),
  );
  return [
    ...open.map((p) => ({ item: pendingItem(p), pending: p })),
    ...confirmed.map((e) => ({ item: { ...e, isPending: false } })),
  ];
}

// ---- Home screen rows ----

export interface ActivityRow {
  item: ActivityItem;
  txId: string;
  kind: "received" | "sent" | "self";
  label: string;
  counterparty?: string;
  amount: number;
  fee: number;
  timestamp: number;
  isPending: boolean;
  bridge?: unknown;
}

function homeKind(item: ActivityItem): ActivityRow["kind"] {
  if (item.isPending) return "sent";
  if (item.isCoinbase) return "received";
  return item.type === "sent" || item.type === "self" ? item.type : "received";
}

function homeLabel(item: ActivityItem, kind: ActivityRow["kind"]): string {
  if (item.bridge) return "Bridge to Base";
  if (item.isCoinbase) return "Coinbase Reward";
  return kind === "sent" ? "To:" : kind === "self" ? "Own:" : "From:";
}

function homeRow(item: ActivityItem): ActivityRow {
  const kind = homeKind(item);
  const plain = !item.bridge && !item.isCoinbase;
  return {
    item,
    txId: item.txId,
    kind,
    label: homeLabel(item, kind),
    counterparty: plain ? (kind === "sent" ? item.to : item.from) : undefined,
    amount: item.amount,
    fee: item.fee,
    timestamp: item.timestamp,
    isPending: item.isPending,
    bridge: item.bridge,
  };
}

export function recentActivity(
  pending: Pending[] | undefined,
  history: unknown[] | undefined,
): ActivityRow[] {
  return activityList(pending, history)
    .slice(0, RECENT)
    .map(({ item }) => homeRow(item));
}

export function rowAmountText(
  row: ActivityRow,
  amountText: (nicks: number) => string,
): string {
  return row.kind === "sent"
    ? `−${amountText(row.amount + row.fee)}`
    : `+${amountText(row.amount)}`;
}

export const counterpartyText = (row: ActivityRow) =>
  row.counterparty ? shortAddress(row.counterparty) : "";

// ---- History screen cards ----

export type CardKind = "received" | "sent" | "self";

export interface HistoryCard {
  item: ActivityItem;
  kind: CardKind;
  title: string;
  /** "-" sent, "+" received, nothing for a consolidation. */
  sign: "-" | "+" | "";
  /** "To Base", "To" or "From", with the full counterparty; none for coinbase or consolidation. */
  counterparty?: { label: string; text: string };
  /** A pending payment's state, read at the time it is shown. */
  status?: ShownStatus;
}

/** By the entry's type; an entry without one is placed by the ends that are this address. */
function cardKind(item: ActivityItem, address: string | undefined): CardKind {
  if (item.isCoinbase) return "received";
  if (item.type === "received" || item.type === "sent" || item.type === "self")
    return item.type;
  const toUs = address !== undefined && item.to === address;
  if (toUs && item.from === address) return "self";
  return toUs ? "received" : "sent";
}

const CARD_TITLES: Record<CardKind, string> = {
  received: "Received",
  sent: "Sent",
  self: "Consolidation",
};
const SIGNS: Record<CardKind, HistoryCard["sign"]> = {
  received: "+",
  sent: "-",
  self: "",
};

function cardCounterparty(
  item: ActivityItem,
  kind: CardKind,
): HistoryCard["counterparty"] {
  if (item.isCoinbase || kind === "self") return undefined;
  const text = kind === "sent" ? item.to : item.from;
  if (!text) return undefined;
  const label = item.bridge ? "To Base" : kind === "sent" ? "To" : "From";
  return { label, text };
}

export function historyCard(
  { item, pending }: Listed,
  address: string | undefined,
  now: number,
): HistoryCard {
  const kind = cardKind(item, address);
  const title = item.bridge
    ? "Bridge to Base"
    : item.isCoinbase
      ? "Coinbase Reward"
      : CARD_TITLES[kind];
  return {
    item,
    kind,
    title,
    sign: SIGNS[kind],
    counterparty: cardCounterparty(item, kind),
    status: pending ? shownStatus(pending, now) : undefined,
  };
}
