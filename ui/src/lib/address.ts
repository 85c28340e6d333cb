// Address texts: the base58 form (Bitcoin alphabet, no checksum) of a Tip5 digest, whose value is
// five base-p digits. Only the canonical text is an address: its value is below p^5 and encoding
// the value again gives the same text. Length says nothing (most are 55 characters, some fewer).
const ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
const P = 0xffff_ffff_0000_0001n;
const LIMIT = P ** 5n;

function encode(value: bigint): string {
  if (value === 0n) return "1";
  let text = "";
  for (let v = value; v > 0n; v /= 58n) text = ALPHABET[Number(v % 58n)] + text;
  return text;
}

export function isCanonicalAddress(text: string): boolean {
  let value = 0n;
  for (const char of text) {
    const digit = ALPHABET.indexOf(char);
    if (digit < 0) return false;
    value = value * 58n + BigInt(digit);
    if (value >= LIMIT) return false;
  }
  return text.length > 0 && encode(value) === text;
}

export const INVALID_ADDRESS = "Invalid address format";
