// How amounts, prices, addresses and times read on the wallet's screens.
export const NICKS_PER_NOCK = 65536;

/** nicks as NOCK with exactly `decimals` decimals and thousands separators. */
export function formatNock(nicks: number, decimals = 2): string {
  return (nicks / NICKS_PER_NOCK).toLocaleString("en-US", {
    minimumFractionDigits: decimals,
    maximumFractionDigits: decimals,
  });
}

const positiveFinite = (value: number) => Number.isFinite(value) && value > 0;

/** "~1.23 USD", "~0.123 USD", "<0.001 USD", or null while no estimate can be given. */
export function usdEstimate(nicks: number, price: number): string | null {
  const nock = nicks / NICKS_PER_NOCK;
  if (!positiveFinite(nock) || !positiveFinite(price)) return null;
  const usd = nock * price;
  if (usd < 0.001) return "<0.001 USD";
  return `~${usd.toFixed(usd >= 1 ? 2 : 3)} USD`;
}

export function priceText(price: number): string {
  return price.toLocaleString("en-US", {
    style: "currency",
    currency: "USD",
    minimumFractionDigits: 2,
    maximumFractionDigits: 6,
  });
}

/** Home list and header: short texts as they are, else the first 6 and the last 4. */
export function shortAddress(text: string): string {
  return text.length <= 11 ? text : `${text.slice(0, 6)}...${text.slice(-4)}`;
}

const MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split(" ");

export function relativeTime(ms: number, now: number): string {
  const minutes = Math.floor((now - ms) / 60_000);
  if (minutes < 1) return "Just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days <= 7) return `${days}d ago`;
  const date = new Date(ms);
  return `${MONTHS[date.getMonth()]} ${date.getDate()}`;
}
