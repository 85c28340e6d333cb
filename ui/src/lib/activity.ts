// The rows of the home screen's recent activity: pending payments first, then the history
// that is not pending, ten at most, each with its label, sign and counterparty.
import type { HistoryEntry } from "../chain/classify";
import { shortAddress } from "./amounts";

export interface ActivityRow {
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

type Pending = Record<string, unknown>;
const RECENT = 10;

const num = (value: unknown) => (typeof value === "number" ? value : 0);
const str = (value: unknown) => (typeof value === "string" ? value : undefined);

export function pendingTotal(pending: Pending[] | undefined): number {
  return (pending ?? [])
    .filter((p) => p.status !== "confirmed")
    .reduce((sum, p) => sum + num(p.totalAmount) + num(p.fee), 0);
}

export function shownBalance(
  balance: number,
  pending: Pending[] | undefined,
): number {
  return Math.max(0, balance - pendingTotal(pending));
}

function pendingRow(p: Pending): ActivityRow {
  const recipients = Array.isArray(p.recipients)
    ? (p.recipients as Pending[])
    : [];
  const bridge = p.bridge as Pending | undefined;
  const to = str(bridge?.destination) ?? str(recipients[0]?.address);
  return {
    txId: str(p.txId) ?? "",
    kind: "sent",
    label: bridge ? "Bridge to Base" : "To:",
    counterparty: bridge ? undefined : to,
    amount: num(p.totalAmount),
    fee: num(p.fee),
    timestamp: num(p.timestamp),
    isPending: true,
    bridge,
  };
}

function historyRow(e: HistoryEntry): ActivityRow {
  const kind = e.isCoinbase
    ? "received"
    : e.type === "sent" || e.type === "self"
      ? e.type
      : "received";
  const label = e.bridge
    ? "Bridge to Base"
    : e.isCoinbase
      ? "Coinbase Reward"
      : kind === "sent"
        ? "To:"
        : kind === "self"
          ? "Own:"
          : "From:";
  const plain = !e.bridge && !e.isCoinbase;
  return {
    txId: e.txId,
    kind,
    label,
    counterparty: plain ? (kind === "sent" ? e.to : e.from) : undefined,
    amount: e.amount,
    fee: e.fee,
    timestamp: e.timestamp,
    isPending: false,
    bridge: e.bridge,
  };
}

export function recentActivity(
  pending: Pending[] | undefined,
  history: unknown[] | undefined,
): ActivityRow[] {
  const open = (pending ?? []).filter((p) => p.status !== "confirmed");
  const pendingIds = new Set(open.map((p) => p.txId));
  const confirmed = ((history ?? []) as HistoryEntry[]).filter(
    (e) => !pendingIds.has(e.txId),
  );
  return [...open.map(pendingRow), ...confirmed.map(historyRow)].slice(
    0,
    RECENT,
  );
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
