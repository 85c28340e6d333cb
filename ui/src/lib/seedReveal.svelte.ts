// Showing a software wallet's recovery phrase: only after the wallet password is entered again,
// and for one minute at most. Hiding drops the words from the state (and so from the screen).
import { err, ok, type Result } from "../core/result";
import type { Clock } from "./clock";
import {
  getVaultNickname,
  isKeyless,
  isVaultWallet,
  type Wallet,
} from "./wallet";

export const REVEAL_MS = 60_000;
export const INCORRECT_PASSWORD = "Incorrect password";
export const NO_PHRASE =
  "This wallet was imported from an extended private key and has no recovery phrase.";

export interface SeedRevealDeps {
  clock: Clock;
  verifyPassword(password: string): Promise<boolean>;
  /** The wallet's key record as the vault exports it. */
  exportWallet(nickname: string): Promise<Result<{ seedphrase?: unknown }>>;
}

/** Only wallets whose keys are in the vault have a phrase to show. */
export function canRevealPhrase(wallet: Wallet | null): wallet is Wallet {
  return !!wallet && isVaultWallet(wallet) && !isKeyless(wallet);
}

const isWordList = (value: unknown): value is string[] =>
  Array.isArray(value) &&
  value.length > 0 &&
  value.every((word) => typeof word === "string");

export class SeedReveal {
  words = $state<string[] | null>(null);
  secondsLeft = $state(0);
  #stop: (() => void) | null = null;

  constructor(private deps: SeedRevealDeps) {}

  async reveal(wallet: Wallet, password: string): Promise<Result<void>> {
    this.hide();
    if (!canRevealPhrase(wallet)) return err(NO_PHRASE);
    if (!(await this.deps.verifyPassword(password)))
      return err(INCORRECT_PASSWORD);
    const exported = await this.deps.exportWallet(getVaultNickname(wallet));
    if (!exported.ok) return exported;
    // Only the words are kept; the rest of the key record goes out of scope here.
    const phrase = exported.value.seedphrase;
    if (!isWordList(phrase)) return err(NO_PHRASE);
    this.words = [...phrase];
    this.#startCountdown();
    return ok(undefined);
  }

  hide(): void {
    this.#stop?.();
    this.#stop = null;
    this.words = null;
    this.secondsLeft = 0;
  }

  #startCountdown(): void {
    const until = this.deps.clock.now() + REVEAL_MS;
    this.secondsLeft = REVEAL_MS / 1000;
    this.#stop = this.deps.clock.every(1000, () => {
      const left = Math.ceil((until - this.deps.clock.now()) / 1000);
      if (left <= 0) this.hide();
      else this.secondsLeft = left;
    });
  }
}
