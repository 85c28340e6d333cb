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
