// The application-wide custom-address search: one search at a time, kept running while the
// user moves to other screens, its progress observable, and its found phrase handed out once.
import { err, ok, type Result } from "../core/result";
import { mineAddress, type MineOptions, type MineResult } from "../vanity/mine";
import { BASE58_ALPHABET } from "../vanity/prefix";

// The screens reach the engine's wording and estimate through this store's module.
export { formatVanityDuration } from "../vanity/duration";
export { expectedVanityAttempts } from "../vanity/prefix";

export type VanityStatus =
  "idle" | "mining" | "found" | "exhausted" | "stopped" | "error";

export interface VanityProgress {
  status: VanityStatus;
  message: string;
  attempts: number;
  rate: number;
  seconds: number;
  backend: string;
  address: string;
}

export interface VanityOptions {
  prefix: string;
  insensitive: boolean;
  keyMode: "mnemonic";
  backend: "auto" | "cpu";
  lanes: number;
  maxAttempts: number;
}

export interface VanityCandidate {
  kind: "mnemonic";
  phrase: string;
  address: string;
}

export const VANITY_MESSAGES = {
  prefix: "Enter an address prefix of 1–55 characters.",
  characters:
    "Use Base58 characters, or enable letter equivalents for 0, O, I, and l.",
  keyMode: "Generate a wallet with a 24-word seed phrase.",
  backend: "Choose Automatic or CPU.",
  lanes: "Use 1–4096 GPU lanes.",
  maxAttempts: "Attempt limit must be a nonnegative whole number.",
  starting: "Starting local search…",
  searching: "Searching for your address…",
  exhausted: "Attempt limit reached. Try again or shorten the prefix.",
  invalid: "The generator returned invalid recovery material.",
  found: "Matching address found",
  failed: "Unable to generate an address.",
  stopped: "Stopped. A new search uses fresh random keys.",
  takeFirst: "Find an address first.",
} as const;

const IDLE: VanityProgress = {
  status: "idle",
  message: "",
  attempts: 0,
  rate: 0,
  seconds: 0,
  backend: "",
  address: "",
};

/** The options as the search may use them, or the first rule they break. */
export function validateVanityOptions(
  input: Partial<VanityOptions> & { prefix: string },
): Result<VanityOptions> {
  const prefix = input.prefix.trim();
  const insensitive = input.insensitive ?? false;
  if (prefix.length < 1 || prefix.length > 55)
    return err(VANITY_MESSAGES.prefix);
  const allowed = insensitive ? /^[A-Za-z0-9]+$/ : null;
  if (
    allowed
      ? !allowed.test(prefix)
      : [...prefix].some((c) => !BASE58_ALPHABET.includes(c))
  )
    return err(VANITY_MESSAGES.characters);
  if ((input.keyMode ?? "mnemonic") !== "mnemonic")
    return err(VANITY_MESSAGES.keyMode);
  const backend = input.backend ?? "auto";
  if (backend !== "auto" && backend !== "cpu")
    return err(VANITY_MESSAGES.backend);
  const lanes = input.lanes ?? 4096;
  if (!Number.isInteger(lanes) || lanes < 1 || lanes > 4096)
    return err(VANITY_MESSAGES.lanes);
  const maxAttempts = input.maxAttempts ?? 0;
  if (!Number.isSafeInteger(maxAttempts) || maxAttempts < 0)
    return err(VANITY_MESSAGES.maxAttempts);
  return ok({
    prefix,
    insensitive,
    keyMode: "mnemonic",
    backend,
    lanes,
    maxAttempts,
  });
}

/** The phrase and address of a key document, if it is what the search promises. */
function candidateOf(result: MineResult): VanityCandidate | null {
  try {
    const doc = JSON.parse(new TextDecoder().decode(result.keyJson)) as Record<
      string,
      unknown
    >;
    const phrase = doc.mnemonic;
    const valid =
      typeof phrase === "string" &&
      phrase.split(" ").length === 24 &&
      doc.pkh === result.pkh &&
      doc.derivation_path === "m" &&
      doc.passphrase === "";
    return valid ? { kind: "mnemonic", phrase, address: result.pkh } : null;
  } catch {
    return null;
  }
}

export type Miner = (options: MineOptions) => ReturnType<typeof mineAddress>;

export class VanitySession {
  name = "";
  options: VanityOptions | null = null;
  progress: VanityProgress = { ...IDLE };
  private candidate: VanityCandidate | null = null;
  private cancel: AbortController | null = null;
  private generation = 0;
  private readonly listeners = new Set<(progress: VanityProgress) => void>();

  constructor(private readonly mine: Miner = mineAddress) {}

  subscribe(listener: (progress: VanityProgress) => void): () => void {
    this.listeners.add(listener);
    listener(this.progress);
    return () => this.listeners.delete(listener);
  }

  snapshot() {
    return {
      name: this.name,
      options: this.options,
      progress: { ...this.progress },
    };
  }

  start(
    name: string,
    input: Partial<VanityOptions> & { prefix: string },
  ): Result<void> {
    const options = validateVanityOptions(input);
    if (!options.ok) return options;
    this.clear();
    this.name = name;
    this.options = options.value;
    const generation = this.generation;
    const started = performance.now();
    const cancel = new AbortController();
    this.cancel = cancel;
    this.update({ status: "mining", message: VANITY_MESSAGES.starting });
    void this.run(options.value, generation, started, cancel);
    return ok(undefined);
  }

  take(): Result<VanityCandidate> {
    if (this.progress.status !== "found" || !this.candidate)
      return err(VANITY_MESSAGES.takeFirst);
    const candidate = this.candidate;
    this.candidate = null;
    this.clear();
    return ok(candidate);
  }

  stop(): void {
    this.clear();
    this.update({ status: "stopped", message: VANITY_MESSAGES.stopped });
  }

  clear(): void {
    this.generation++;
    this.cancel?.abort();
    this.cancel = null;
    if (this.candidate) this.candidate.phrase = "";
    this.candidate = null;
    this.name = "";
    this.options = null;
    this.progress = { ...IDLE };
    this.notify();
  }

  private async run(
    options: VanityOptions,
    generation: number,
    started: number,
    cancel: AbortController,
  ) {
    const current = () => generation === this.generation;
    const result = await this.mine({
      prefix: options.prefix,
      insensitive: options.insensitive,
      backend: options.backend,
      lanes: options.lanes,
      maxAttempts: options.maxAttempts,
      steps: 1,
      signal: cancel.signal,
      onProgress: (event) => {
        if (!current()) return;
        if (event.type === "status") this.update({ message: event.message });
        else if (event.type === "backend")
          this.update({
            backend: event.adapter,
            message: VANITY_MESSAGES.searching,
          });
        else if (event.type === "progress")
          this.update({
            backend: event.adapter,
            attempts: event.attempts,
            seconds: event.seconds,
            rate: event.rate,
            message: VANITY_MESSAGES.searching,
          });
      },
    });
    if (!current()) {
      if (result.ok && result.value) result.value.keyJson.fill(0);
      return;
    }
    this.cancel = null;
    if (!result.ok)
      return this.update({
        status: "error",
        message: result.error || VANITY_MESSAGES.failed,
      });
    if (!result.value)
      return this.update({
        status: "exhausted",
        message: VANITY_MESSAGES.exhausted,
      });
    this.settleFound(result.value, started);
  }

  private settleFound(result: MineResult, started: number) {
    const candidate = candidateOf(result);
    result.keyJson.fill(0);
    if (!candidate)
      return this.update({ status: "error", message: VANITY_MESSAGES.invalid });
    this.candidate = candidate;
    const seconds = (performance.now() - started) / 1000;
    this.update({
      status: "found",
      message: VANITY_MESSAGES.found,
      address: candidate.address,
      backend: result.backend,
      attempts: result.attempts,
      seconds,
      rate: seconds > 0 ? result.attempts / seconds : 0,
    });
  }

  private update(change: Partial<VanityProgress>) {
    this.progress = { ...this.progress, ...change };
    this.notify();
  }

  private notify() {
    for (const listener of this.listeners) listener(this.progress);
  }
}

/** The one search of the application. */
export const vanitySession = new VanitySession();
