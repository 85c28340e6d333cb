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

// ---- Display formatters of the everyday screens: history, receive and details ----

/** Fees: "1.5 NOCK" from one NOCK up, else counted in nicks ("1 nick", "1,000 nicks"). */
export function feeText(nicks: number): string {
  if (nicks >= NICKS_PER_NOCK)
    return `${formatNock(nicks, 8).replace(/\.?0+$/, "")} NOCK`;
  if (nicks === 1) return "1 nick";
  return `${nicks.toLocaleString("en-US")} nicks`;
}

/** Summary lines: at least 2 and at most 8 decimals, thousands separated. */
export function summaryNock(nicks: number): string {
  return (nicks / NICKS_PER_NOCK).toLocaleString("en-US", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 8,
  });
}

const DECIMAL_SCALE = 10n ** 16n;

/**
 * The exact NOCK value, without separators or trailing zeros ("1.5", "0.0000152587890625"):
 * 65536 divides 10^16, so every count of nicks has a finite decimal form of 16 places or fewer.
 */
export function exactNock(nicks: number): string {
  const value = BigInt(Math.trunc(nicks));
  const negative = value < 0n;
  const size = negative ? -value : value;
  const whole = size / BigInt(NICKS_PER_NOCK);
  const part = ((size % BigInt(NICKS_PER_NOCK)) * DECIMAL_SCALE) / 65536n;
  const fraction = part.toString().padStart(16, "0").replace(/0+$/, "");
  return `${negative ? "-" : ""}${whole}${fraction ? `.${fraction}` : ""}`;
}

function shorten(text: string, keep: number, head: number, tail: number) {
  return text.length <= keep
    ? text
    : `${text.slice(0, head)}...${text.slice(-tail)}`;
}

/** History cards and header: under 10 characters as they are, else the first 6 and the last 6. */
export const historyShortAddress = (text: string) => shorten(text, 9, 6, 6);

/** Transaction details: up to 16 characters as they are, else the first 8 and the last 8. */
export const detailsShortAddress = (text: string) => shorten(text, 16, 8, 8);

const plural = (count: number, unit: string) =>
  `${count} ${unit}${count > 1 ? "s" : ""} ago`;

/** History cards: "just now", "1 minute ago", "5 hours ago", "12 days ago". */
export function historyRelativeTime(ms: number, now: number): string {
  const minutes = Math.floor((now - ms) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return plural(minutes, "minute");
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return plural(hours, "hour");
  return plural(Math.floor(hours / 24), "day");
}

// Seconds since 1970 stay below this until the year 33658; milliseconds pass it in 2001.
const MILLISECONDS_FROM = 1e12;

/** The milliseconds of a timestamp given in seconds or milliseconds, or null when unreadable. */
export function timestampMs(value: unknown): number | null {
  const number = typeof value === "string" ? Number(value) : value;
  if (typeof number !== "number" || !Number.isFinite(number) || number < 0)
    return null;
  const ms = number < MILLISECONDS_FROM ? number * 1000 : number;
  return Number.isNaN(new Date(ms).getTime()) ? null : ms;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Transaction details: "12/14/2026, 09:05:03" in local time, or "Invalid date". */
export function detailsTimestamp(value: unknown): string {
  const ms = timestampMs(value);
  if (ms === null) return "Invalid date";
  const d = new Date(ms);
  const date = `${two(d.getMonth() + 1)}/${two(d.getDate())}/${d.getFullYear()}`;
  const time = `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
  return `${date}, ${time}`;
}
