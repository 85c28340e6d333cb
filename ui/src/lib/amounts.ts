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

// ---- Typed amounts: the text a person enters, read exactly into nicks and written back. ----

/** The largest amount in nicks the interface handles exactly (2^53 − 1). */
export const MAX_NICKS = Number.MAX_SAFE_INTEGER;
const MAX_DECIMALS = 16;
const ENTRY = /^(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d{1,16}))?$/;
const NICKS = BigInt(NICKS_PER_NOCK);
// A number on its way to being typed: "", "12", "12.", "12.5" (the decimals' limit included).
const TYPING = /^\d*\.?\d{0,16}$/;

/**
 * nicks of an entered amount ("1,234.5", "0.0000152587890625"), rounded half up; null for any
 * other text and for amounts above 2^53 − 1 nicks. Integer arithmetic throughout: no decimal
 * text is ever read through a float.
 */
export function parseAmount(text: string): number | null {
  const match = ENTRY.exec(text.trim());
  if (!match) return null;
  const whole = match[1]!.replaceAll(",", "");
  const decimals = match[2] ?? "";
  const scale = 10n ** BigInt(decimals.length);
  const scaled = BigInt(whole + decimals) * NICKS;
  const nicks = (2n * scaled + scale) / (2n * scale);
  return nicks <= BigInt(MAX_NICKS) ? Number(nicks) : null;
}

/**
 * The field's text after a keystroke: commas go, and the new text stays only while it still
 * reads as a number (or is empty); otherwise the previous text stays.
 */
export function typedAmount(next: string, previous: string): string {
  const text = next.replaceAll(",", "");
  return TYPING.test(text) ? text : previous;
}

/** nicks as entry text: the whole NOCK, then up to 16 decimals without trailing zeros. */
export function amountText(nicks: number): string {
  const value = BigInt(nicks);
  const whole = value / NICKS;
  const rest = ((value % NICKS) * 10n ** BigInt(MAX_DECIMALS)) / NICKS;
  const decimals = rest
    .toString()
    .padStart(MAX_DECIMALS, "0")
    .replace(/0+$/, "");
  return decimals ? `${whole}.${decimals}` : `${whole}`;
}

/** A summary amount: the NOCK value with 2 to 8 decimals. */
export function summaryAmount(nicks: number): string {
  return (nicks / NICKS_PER_NOCK).toLocaleString("en-US", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 8,
  });
}

/** "0.00390625 NOCK" from one NOCK's worth of nicks up, else "1 nick" or "1,000 nicks". */
export function feeText(nicks: number): string {
  if (nicks >= NICKS_PER_NOCK) {
    const nock = (nicks / NICKS_PER_NOCK)
      .toFixed(8)
      .replace(/0+$/, "")
      .replace(/\.$/, "");
    return `${nock} NOCK`;
  }
  if (nicks === 1) return "1 nick";
  return `${nicks.toLocaleString("en-US")} nicks`;
}

// ---- End of typed amounts. ----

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
