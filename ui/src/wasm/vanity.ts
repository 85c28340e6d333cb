// The custom-address search module (quillory_vanity_wasm): one phrase search session per
// instance, used by the search worker. Each export answers a Result and never throws.
import type { Result } from "../core/result";

export interface VanityBatch {
  /** 0 no match, 1 match, 2 the entropy range is exhausted. */
  status: 0 | 1 | 2;
  tested: number;
}

export interface VanityModule {
  /** Compiles the prefix into the session; its 110 mask words. */
  vanity_set_prefix(prefix: string, insensitive: boolean): Result<number[]>;
  vanity_expected_attempts(
    prefix: string,
    insensitive: boolean,
  ): Result<number | null>;
  /** The PBKDF2 lanes of this build: candidates per batch at most. */
  vanity_lanes(): Result<{ name: string; lanes: number }>;
  /** Starts the phrase search at 32 bytes of entropy (copied; the caller wipes its own). */
  vanity_mnemonic_start(entropy: Uint8Array): Result<boolean>;
  vanity_mnemonic_batch(limit: number): Result<VanityBatch>;
  /** The last match re-derived by the wallet's own import: its address and key document. */
  vanity_mnemonic_verify(): Result<{ pkh: string; keyDocument: Uint8Array }>;
  vanity_clear(): Result<boolean>;
}
