// The send screen's fee preview: every change of the form cancels what is pending and plans
// again after 500 ms of quiet; only the newest run may write its answer. A software wallet's
// preview is a real signed transaction, kept with the key of the form it was made for, so that
// sending the unchanged form sends exactly what was previewed.
import type { Result } from "../core/result";
import type { KeptPreview } from "../chain/payments";

export const PREVIEW_DELAY_MS = 500;

/** What one run found: the fee, and the signed transaction when it may be reused. */
export interface PreviewOutcome {
  fee: number;
  kept?: KeptPreview;
}

export type PreviewState =
  | { status: "none" }
  | { status: "calculating" }
  | { status: "ready"; fee: number }
  | { status: "failed"; error: string };

export interface FeePreviewDeps {
  onChange(state: PreviewState): void;
  later?: (run: () => void, ms: number) => unknown;
  cancel?: (timer: unknown) => void;
}

export class FeePreview {
  #deps: FeePreviewDeps;
  #timer: unknown = null;
  #run = 0;
  #kept: { key: string; preview: KeptPreview } | null = null;

  constructor(deps: FeePreviewDeps) {
    this.#deps = deps;
  }

  /**
   * The form changed. `key` and `build` describe the new form when it is complete; null when
   * it is not, which leaves no preview.
   */
  schedule(
    form: {
      key: string;
      build: () => Promise<Result<PreviewOutcome>>;
    } | null,
  ): void {
    this.stop();
    this.#kept = null;
    const run = ++this.#run;
    if (!form) {
      this.#deps.onChange({ status: "none" });
      return;
    }
    this.#deps.onChange({ status: "calculating" });
    const later = this.#deps.later ?? setTimeout;
    this.#timer = later(() => void this.#preview(run, form), PREVIEW_DELAY_MS);
  }

  /** The kept signed transaction, when it was made for exactly this form. */
  keptFor(key: string): KeptPreview | undefined {
    return this.#kept?.key === key ? this.#kept.preview : undefined;
  }

  /** Cancels the scheduled run; a run in progress finishes silently. */
  stop(): void {
    if (this.#timer !== null)
      (this.#deps.cancel ?? clearTimeout)(this.#timer as never);
    this.#timer = null;
    this.#run++;
  }

  async #preview(
    run: number,
    form: { key: string; build: () => Promise<Result<PreviewOutcome>> },
  ): Promise<void> {
    this.#timer = null;
    let outcome: Result<PreviewOutcome>;
    try {
      outcome = await form.build();
    } catch (reason) {
      outcome = {
        ok: false,
        error: reason instanceof Error ? reason.message : "",
      };
    }
    if (run !== this.#run) return;
    if (!outcome.ok) {
      this.#deps.onChange({
        status: "failed",
        error: outcome.error || "Failed to calculate fee",
      });
      return;
    }
    if (outcome.value.kept)
      this.#kept = { key: form.key, preview: outcome.value.kept };
    this.#deps.onChange({ status: "ready", fee: outcome.value.fee });
  }
}
