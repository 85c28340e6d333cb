// The messages between the interface and its custom-address search worker.
import { err, ok, type Result } from "../core/result";

export type KeyMode = "extended" | "mnemonic" | "raw";
export type Backend = "auto" | "cpu";

export interface StartMessage {
  type: "start";
  prefix: string;
  insensitive: boolean;
  keyMode: KeyMode;
  backend: Backend;
  lanes?: number;
  steps?: number;
  maxAttempts: number;
  /**
   * The attempt limit when the GPU proves unusable and the search runs on the CPU instead: the
   * caller then adds CPU workers and shares the limit among them. `maxAttempts` when absent.
   */
  cpuMaxAttempts?: number;
}

/** The options a search follows once it runs on the CPU. */
export function onCpu(options: StartMessage): StartMessage {
  return options.cpuMaxAttempts === undefined
    ? options
    : { ...options, maxAttempts: options.cpuMaxAttempts };
}

export type ToWorker = StartMessage | { type: "stop" };

export type FromWorker =
  | { type: "status"; message: string }
  | { type: "backend"; adapter: string; reason: string }
  | {
      type: "progress";
      adapter: string;
      attempts: number;
      seconds: number;
      rate: number;
    }
  | {
      type: "match";
      pkh: string;
      bytes: Uint8Array;
      attempts: number;
      adapter: string;
    }
  | { type: "limit"; attempts: number }
  | { type: "error"; message: string }
  | { type: "stopped" };

export const CPU_ADAPTER = "CPU · WASM";
export const SEARCH_FAILED = "Address generation failed.";
export const DECODE_FAILURE = "Cannot decode the address generator response.";

const isText = (v: unknown): v is string => typeof v === "string";
const isCount = (v: unknown): v is number =>
  typeof v === "number" && Number.isFinite(v) && v >= 0;

/** A worker message checked field by field. */
export function decodeWorkerMessage(data: unknown): Result<FromWorker> {
  if (typeof data !== "object" || data === null) return err(DECODE_FAILURE);
  const m = data as Record<string, unknown>;
  switch (m.type) {
    case "status":
    case "error":
      return isText(m.message) ? ok(m as FromWorker) : err(DECODE_FAILURE);
    case "backend":
      return isText(m.adapter) && isText(m.reason)
        ? ok(m as FromWorker)
        : err(DECODE_FAILURE);
    case "progress":
      return isText(m.adapter) &&
        isCount(m.attempts) &&
        isCount(m.seconds) &&
        isCount(m.rate)
        ? ok(m as FromWorker)
        : err(DECODE_FAILURE);
    case "match":
      return isText(m.pkh) &&
        m.bytes instanceof Uint8Array &&
        isCount(m.attempts) &&
        isText(m.adapter)
        ? ok(m as FromWorker)
        : err(DECODE_FAILURE);
    case "limit":
      return isCount(m.attempts) ? ok(m as FromWorker) : err(DECODE_FAILURE);
    case "stopped":
      return ok(m as FromWorker);
    default:
      return err(DECODE_FAILURE);
  }
}
