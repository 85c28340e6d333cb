// The history as a CSV file for a spreadsheet: one row per entry, every cell quoted, and any
// cell that a spreadsheet would read as a formula (a leading = + - @, tab or carriage return)
// kept as text by a leading apostrophe. Amounts are exact and unsigned; Direction gives the sign.
import type { HistoryCard } from "./activity";
import { exactNock, timestampMs } from "./amounts";

const HEADER = [
  "Date",
  "Type",
  "Status",
  "Direction",
  "Amount (NOCK)",
  "Amount (nicks)",
  "Fee (NOCK)",
  "Fee (nicks)",
  "From",
  "To",
  "Transaction ID",
  "Block",
  "Note",
];

const DIRECTIONS = { received: "in", sent: "out", self: "self" } as const;

export function csvCell(value: string): string {
  const safe = /^[=+\-@\t\r]/.test(value) ? `'${value}` : value;
  return `"${safe.replaceAll('"', '""')}"`;
}

function isoDate(timestamp: number): string {
  const ms = timestampMs(timestamp);
  return ms === null ? "" : new Date(ms).toISOString();
}

function cells(card: HistoryCard): string[] {
  const { item } = card;
  return [
    isoDate(item.timestamp),
    card.title,
    card.status?.label ?? "Confirmed",
    DIRECTIONS[card.kind],
    exactNock(item.amount),
    String(item.amount),
    exactNock(item.fee),
    String(item.fee),
    item.from ?? "",
    item.to ?? "",
    item.txId,
    item.blockHeight ? String(item.blockHeight) : "",
    item.notes ?? "",
  ];
}

export function historyCsv(cards: readonly HistoryCard[]): string {
  return [HEADER, ...cards.map(cells)]
    .map((row) => row.map(csvCell).join(",") + "\r\n")
    .join("");
}

/** "quillory-history-2026-12-14.csv", dated in local time. */
export function historyFileName(now: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `quillory-history-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.csv`;
}
