// The custom-address search module (quillory_vanity_wasm): one phrase search session per
// instance, used by the search worker. Each export answers a Result and never throws.
import type { Result } from "../core/result";

export interface VanityBatch {
  /** 0 no match, 1 match, 2 the entropy or offset range is exhausted. */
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
  /** Starts the GPU phrase search at 32 bytes of entropy (copied; the caller wipes its own). */
  vanity_mnemonic_gpu_start(entropy: Uint8Array): Result<boolean>;
  /**
   * The next `count` candidates' 128-byte HMAC key blocks (secret: the caller wipes them).
   * prepared is 0 once the entropy range is exhausted.
   */
  vanity_mnemonic_gpu_prepare(
    count: number,
  ): Result<{ prepared: number; blocks: Uint8Array }>;
  /** The CPU's address and digest words of a lane's candidate from the last prepare. */
  vanity_mnemonic_gpu_reference(
    lane: number,
  ): Result<{ pkh: string; digest: number[] }>;
  /** A lane's match recomputed by the wallet's own import, with the CPU's digest words. */
  vanity_mnemonic_gpu_verify(
    lane: number,
  ): Result<{ pkh: string; keyDocument: Uint8Array; digest: number[] }>;
  /** The point walk's candidate (seed + offset)·G: 24 point words and 10 digest words. */
  vanity_point_candidate(
    seed: Uint8Array,
    offset: number,
  ): Result<{ point: number[]; digest: number[] }>;
  /** Sizes the private-key walk for 1..256 lanes over the compiled prefix. */
  vanity_reset(lanes: number): Result<boolean>;
  /** true when the 32 bytes (copied; the caller wipes its own) became the lane's starting key. */
  vanity_set_seed(lane: number, seed: Uint8Array): Result<boolean>;
  /** Candidate (lane, offset) on the CPU: 24 point words and 10 digest words. */
  vanity_reference_candidate(
    lane: number,
    offset: number,
  ): Result<{ point: number[]; digest: number[] }>;
  /** Candidate (lane, offset) re-derived by the key import, as a "raw" key document. */
  vanity_verify_match(
    lane: number,
    offset: number,
  ): Result<{ pkh: string; keyDocument: Uint8Array }>;
  /** The same as an "extended" key document with the 32 bytes as chain code. */
  vanity_verify_extended_match(
    lane: number,
    offset: number,
    chainCode: Uint8Array,
  ): Result<{ pkh: string; keyDocument: Uint8Array }>;
  /** Starts the single-lane walk at lane 0's starting key. */
  vanity_cpu_start(): Result<boolean>;
  /** Tests up to `limit` further candidates; status 2 once offset 2³² − 1 is reached. */
  vanity_cpu_batch(limit: number): Result<VanityBatch>;
  vanity_cpu_attempts(): Result<number>;
  vanity_cpu_match_offset(): Result<number>;
  vanity_clear(): Result<boolean>;
}
