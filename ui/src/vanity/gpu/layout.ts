// The buffers shared by the GPU pipelines and the CPU: the config (lanes, steps, prefix
// length, match mode, the 110 mask words) and the per-lane result record.
export const MASK_WORDS = 110;
export const CONFIG_WORDS = 4 + MASK_WORDS;
export const RESULT_WORDS = 14;
export const RESULT_BYTES = RESULT_WORDS * 4;
export const DIGEST_WORDS = 10;
export const MAX_PREFIX = 55;

export const MATCH_MODE_PREFIX = 0;

export interface GpuRecord {
  lane: number;
  /** 0 no match, 1 match, 2 exhausted, 3 failed. */
  status: number;
  offset: number;
  tested: number;
  /** Five digest elements, each low word then high word. */
  digest: Uint32Array;
}

/** Config words; throws `invalid` for masks or a prefix length out of range. */
export function configWords(
  lanes: number,
  steps: number,
  masks: ArrayLike<number>,
  prefixLength: number,
  invalid: string,
): Uint32Array<ArrayBuffer> {
  if (
    masks.length !== MASK_WORDS ||
    !Number.isInteger(prefixLength) ||
    prefixLength < 1 ||
    prefixLength > MAX_PREFIX
  )
    throw new Error(invalid);
  const config = new Uint32Array(CONFIG_WORDS);
  config.set([lanes, steps, prefixLength, MATCH_MODE_PREFIX]);
  config.set(Array.from(masks), 4);
  return config;
}

/** The first `count` records of a read-back result buffer. */
export function readRecords(words: Uint32Array, count: number): GpuRecord[] {
  const records: GpuRecord[] = [];
  for (let lane = 0; lane < count; lane++) {
    const at = lane * RESULT_WORDS;
    records.push({
      lane,
      status: words[at] ?? 0,
      offset: words[at + 1] ?? 0,
      tested: words[at + 2] ?? 0,
      digest: words.slice(at + 4, at + 4 + DIGEST_WORDS),
    });
  }
  return records;
}

export function sameDigest(
  a: ArrayLike<number>,
  b: ArrayLike<number>,
): boolean {
  if (a.length !== DIGEST_WORDS || b.length !== DIGEST_WORDS) return false;
  for (let i = 0; i < DIGEST_WORDS; i++) if (a[i] !== b[i]) return false;
  return true;
}

const P = (1n << 64n) - (1n << 32n) + 1n;
const ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

/** The address text of digest words: base58 of d0 + d1·p + … + d4·p⁴ ("1" for zero). */
export function digestText(digest: ArrayLike<number>): string {
  let n = 0n;
  for (let i = 4; i >= 0; i--) {
    const element =
      (BigInt(digest[2 * i + 1] ?? 0) << 32n) | BigInt(digest[2 * i] ?? 0);
    n = n * P + element;
  }
  let text = "";
  do {
    text = ALPHABET[Number(n % 58n)] + text;
    n /= 58n;
  } while (n > 0n);
  return text;
}
