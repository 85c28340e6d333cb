// Rules of the onboarding screens that need no screen: password strength, the phrase check and
// the checks on typed recovery material.
import { err, ok, type Result } from "../core/result";

export interface Strength {
  score: number;
  label: "Weak" | "Medium" | "Strong";
  colour: string;
}

export function passwordStrength(password: string): Strength | null {
  if (!password) return null;
  const points = [
    password.length >= 8,
    password.length >= 12,
    /[a-z]/.test(password),
    /[A-Z]/.test(password),
    /[0-9]/.test(password),
    /[^a-zA-Z0-9]/.test(password),
  ].filter(Boolean).length;
  if (points >= 5) return { score: points, label: "Strong", colour: "#16a34a" };
  if (points >= 3) return { score: points, label: "Medium", colour: "#fde047" };
  return { score: points, label: "Weak", colour: "#dc2626" };
}

export const MIN_PASSWORD = 8;

export function passwordLengthError(password: string): string {
  return password.length < MIN_PASSWORD
    ? "Password must be at least 8 characters"
    : "";
}

export function confirmationError(password: string, confirm: string): string {
  return password !== confirm ? "Passwords do not match" : "";
}

/** The first 24 words of the BIP39 English list: the pool of decoys. */
export const DECOY_POOL = [
  "abandon", "ability", "able", "about", "above", "absent", "absorb", "abstract",
  "absurd", "abuse", "access", "accident", "account", "accuse", "achieve", "acid",
  "acoustic", "acquire", "across", "act", "action", "actor", "actress", "actual",
] as const; // prettier-ignore

export type RandomInt = (below: number) => number;

export const secureRandomInt: RandomInt = (below) => {
  const limit = Math.floor(0x1_0000_0000 / below) * below;
  const buffer = new Uint32Array(1);
  for (;;) {
    crypto.getRandomValues(buffer);
    if (buffer[0]! < limit) return buffer[0]! % below;
  }
};

function shuffle<T>(items: T[], random: RandomInt): T[] {
  for (let i = items.length - 1; i > 0; i--) {
    const j = random(i + 1);
    [items[i], items[j]] = [items[j]!, items[i]!];
  }
  return items;
}

export interface PhraseQuestion {
  position: number;
  choices: string[];
}

/** One question: a position from 1 and four choices (the answer and three decoys) shuffled. */
export function phraseQuestion(
  words: readonly string[],
  random: RandomInt = secureRandomInt,
): PhraseQuestion {
  const position = random(words.length) + 1;
  const answer = words[position - 1]!;
  const inPhrase = new Set(words);
  const pool = DECOY_POOL.filter((w) => w !== answer && !inPhrase.has(w));
  const decoys = shuffle([...pool], random).slice(0, 3);
  return { position, choices: shuffle([answer, ...decoys], random) };
}

export type ImportMethod = "phrase" | "zprv" | "file";

export function keyLabel(method: ImportMethod): string {
  return method === "zprv" ? "Extended private key" : "Seed phrase";
}

/** The screen's own checks on typed material, in order; "" when the text may go to the vault. */
export function typedKeyError(method: ImportMethod, key: string): string {
  const trimmed = key.trim();
  if (!trimmed) return `Enter your ${keyLabel(method).toLowerCase()}.`;
  if (method === "phrase" && trimmed.split(/\s+/).length !== 24)
    return "Enter exactly 24 recovery words.";
  if (method === "zprv" && !trimmed.startsWith("zprv"))
    return "Enter an extended private key starting with zprv.";
  return "";
}

export const MAX_KEYFILE_BYTES = 1_048_576;
export const KEYFILE_MESSAGES = {
  size: "Choose a nonempty Nockchain wallet file smaller than 1 MB.",
  unreadable:
    "Unable to read this Nockchain wallet file. Choose a keys.export file.",
  none: "This wallet file has no seed phrase. Import its original 24-word seed phrase or zprv instead.",
  notText: "The wallet file contains an invalid seed phrase.",
  wordCount: "The wallet file must contain a 24-word seed phrase.",
} as const;

export interface KeyfileChoice {
  phrase: string;
  address: string;
}

/**
 * The distinct phrases of a key file with their addresses. `parse` reads the file's phrases and
 * `addressOf` asks the vault for a phrase's address; the bytes are wiped on every path.
 */
export async function readKeyfile(
  bytes: Uint8Array,
  parse: (bytes: Uint8Array) => Promise<Result<unknown[]>>,
  addressOf: (phrase: string) => Promise<Result<string>>,
): Promise<Result<KeyfileChoice[]>> {
  try {
    if (bytes.length === 0 || bytes.length > MAX_KEYFILE_BYTES)
      return err(KEYFILE_MESSAGES.size);
    const phrases = await parse(bytes);
    if (!phrases.ok) {
      console.warn("[ImportWallet] key file unreadable:", phrases.error);
      return err(KEYFILE_MESSAGES.unreadable);
    }
    if (phrases.value.length === 0) return err(KEYFILE_MESSAGES.none);
    const choices: KeyfileChoice[] = [];
    for (const raw of phrases.value) {
      if (typeof raw !== "string") return err(KEYFILE_MESSAGES.notText);
      const phrase = raw.trim().split(/\s+/).join(" ");
      if (phrase.split(" ").length !== 24)
        return err(KEYFILE_MESSAGES.wordCount);
      const address = await addressOf(phrase);
      if (!address.ok) return address;
      if (!choices.some((c) => c.address === address.value))
        choices.push({ phrase, address: address.value });
    }
    return ok(choices);
  } finally {
    bytes.fill(0);
  }
}
