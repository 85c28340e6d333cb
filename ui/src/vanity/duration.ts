// How long a custom-address search may take, in words: "about 3.5 hours".

const UNITS: readonly (readonly [string, number])[] = [
  ["year", 365.25 * 86_400],
  ["day", 86_400],
  ["hour", 3_600],
  ["minute", 60],
  ["second", 1],
];

const plain = new Intl.NumberFormat("en", { maximumFractionDigits: 1 });
const compact = new Intl.NumberFormat("en", {
  notation: "compact",
  maximumFractionDigits: 1,
});
const scientific = new Intl.NumberFormat("en", {
  notation: "scientific",
  maximumFractionDigits: 1,
});

function count(value: number): string {
  if (value >= 1e12) return scientific.format(value);
  if (value >= 1e6) return compact.format(value);
  return plain.format(value);
}

/** A short English duration, two significant digits in the largest fitting unit; null for a
 * negative or non-finite number of seconds. */
export function formatVanityDuration(seconds: number): string | null {
  if (!Number.isFinite(seconds) || seconds < 0) return null;
  if (seconds < 1) return "less than a second";
  const [unit, size] = UNITS.find(([, length]) => seconds >= length) ?? [
    "second",
    1,
  ];
  const value = Number((seconds / size).toPrecision(2));
  return `about ${count(value)} ${unit}${value === 1 ? "" : "s"}`;
}
