// Narrowing the history: a kind to show, and a search text that finds an entry by either end's
// address, its transaction id, its amount (as shown or exact, with or without separators) or
// its note text. Letter case is ignored.
import type { HistoryCard } from "./activity";
import { exactNock, formatNock } from "./amounts";

export const HISTORY_FILTERS = [
  ["all", "All"],
  ["received", "Received"],
  ["sent", "Sent"],
  ["self", "Consolidation"],
  ["coinbase", "Coinbase"],
  ["pending", "Pending"],
] as const;

export type HistoryFilter = (typeof HISTORY_FILTERS)[number][0];

function ofKind(card: HistoryCard, filter: HistoryFilter): boolean {
  switch (filter) {
    case "all":
      return true;
    case "coinbase":
      return card.item.isCoinbase === true;
    case "pending":
      return card.item.isPending;
    default:
      return card.kind === filter;
  }
}

const withoutSeparators = (text: string) => text.replaceAll(",", "");

function searchable(card: HistoryCard): string[] {
  const { item } = card;
  return [
    item.txId,
    item.from,
    item.to,
    item.notes,
    exactNock(item.amount),
    withoutSeparators(formatNock(item.amount)),
  ].flatMap((text) => (text ? [text.toLowerCase()] : []));
}

export function matches(
  card: HistoryCard,
  filter: HistoryFilter,
  query: string,
): boolean {
  if (!ofKind(card, filter)) return false;
  const wanted = withoutSeparators(query.trim().toLowerCase());
  return wanted === "" || searchable(card).some((t) => t.includes(wanted));
}
