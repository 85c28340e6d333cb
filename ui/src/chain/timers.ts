// Repeating timers behind a small seam, so feeds can be driven step by step in tests.
export type Repeat = (ms: number, run: () => void) => () => void;

export const intervalRepeat: Repeat = (ms, run) => {
  const handle = setInterval(run, ms);
  return () => clearInterval(handle);
};

/** Listeners of one value; returns the function that removes the listener. */
export class Listeners<T> {
  #all = new Set<(value: T) => void>();

  add(listener: (value: T) => void): () => void {
    this.#all.add(listener);
    return () => this.#all.delete(listener);
  }

  get size(): number {
    return this.#all.size;
  }

  emit(value: T): void {
    for (const listener of this.#all) listener(value);
  }
}

/** Listeners whose first member starts a repeating task and whose last one to leave stops it. */
export class PolledListeners<T> extends Listeners<T> {
  #stop: (() => void) | null = null;

  constructor(
    private ms: number,
    private repeat: Repeat,
    private task: () => void,
  ) {
    super();
  }

  /** Adds the listener; the first one also runs the task at once when `runNow` is set. */
  watch(listener: (value: T) => void, runNow: boolean): () => void {
    const remove = this.add(listener);
    if (this.size === 1) {
      if (runNow) this.task();
      this.#stop = this.repeat(this.ms, this.task);
    }
    return () => {
      remove();
      if (this.size > 0) return;
      this.#stop?.();
      this.#stop = null;
    };
  }
}
