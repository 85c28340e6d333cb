// What a custom address must start with, as the search engine reads it (the C++ core's
// quillory::vanity::compile_prefix): per position the base58 digits allowed there, and the
// average number of candidates before one matches.
import { err, ok, type Result } from "../core/result";

export const BASE58_ALPHABET =
  "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
export const MAX_PREFIX = 55;
export const PREFIX_LENGTH_MESSAGE = "Use a prefix of 1 to 55 characters.";
export const PREFIX_IMPOSSIBLE_MESSAGE =
  "This prefix cannot match. Exact mode uses Base58 (no 0, O, I, or l); insensitive mode also accepts their equivalents.";

const FOLDED: Record<string, string> = {
  "4": "a",
  "8": "b",
  "3": "e",
  "0": "o",
  "5": "s",
  "7": "t",
  "2": "z",
};

function fold(c: string): string {
  return FOLDED[c] ?? (c >= "A" && c <= "Z" ? c.toLowerCase() : c);
}

const isIOrL = (c: string) => c === "i" || c === "l";

/** Whether prefix character `wanted` accepts alphabet character `candidate`. */
export function prefixCharAccepts(
  wanted: string,
  candidate: string,
  insensitive: boolean,
): boolean {
  if (!insensitive) return wanted === candidate;
  const a = fold(wanted);
  const b = fold(candidate);
  return a === b || (a === "1" && isIOrL(b)) || (isIOrL(a) && b === "1");
}

/** The allowed digits of each position of the prefix. */
export function allowedDigits(
  prefix: string,
  insensitive: boolean,
): Result<number[][]> {
  const bytes = new TextEncoder().encode(prefix);
  if (bytes.length === 0 || bytes.length > MAX_PREFIX)
    return err(PREFIX_LENGTH_MESSAGE);
  if (bytes.length !== prefix.length) return err(PREFIX_IMPOSSIBLE_MESSAGE);
  const positions: number[][] = [];
  for (const c of prefix) {
    const digits = [...BASE58_ALPHABET]
      .map((a, d) => (prefixCharAccepts(c, a, insensitive) ? d : -1))
      .filter((d) => d >= 0);
    if (digits.length === 0) return err(PREFIX_IMPOSSIBLE_MESSAGE);
    positions.push(digits);
  }
  return ok(positions);
}

const P = 0xffffffff00000001n;
const P5 = P ** 5n;
// The 55 digits of the largest address value, p^5 - 1.
const LARGEST: number[] = (() => {
  const digits: number[] = [];
  for (let v = P5 - 1n; v > 0n; v /= 58n) digits.unshift(Number(v % 58n));
  return digits;
})();

function countNumerals(positions: number[][], length: number): number {
  let less = 0;
  let equal = 1;
  for (let i = 0; i < length; i++) {
    const all = positions[i] ?? [...Array(58).keys()];
    const digits = all.filter((d) => !(i === 0 && d === 0 && length > 1));
    if (length < MAX_PREFIX) {
      equal *= digits.length;
      continue;
    }
    const bound = LARGEST[i] ?? 0;
    less =
      less * digits.length + equal * digits.filter((d) => d < bound).length;
    if (!digits.includes(bound)) equal = 0;
  }
  return less + equal;
}

/** The average number of candidates before a match; null for an empty, too long or
 * impossible prefix (surrounding white space ignored). */
export function expectedVanityAttempts(
  prefix: string,
  insensitive: boolean,
): number | null {
  const positions = allowedDigits(prefix.trim(), insensitive);
  if (!positions.ok) return null;
  let matching = 0;
  for (let length = positions.value.length; length <= MAX_PREFIX; length++)
    matching += countNumerals(positions.value, length);
  return matching === 0 ? null : Number(P5) / matching;
}
