// The moment the first screen can be used (its main button is there), as a performance mark
// that the start-up benchmark reads. Set once per page load: later screens do not move it.
export const FIRST_SCREEN_USABLE = "first-screen-usable";

/** Sets the mark the first time; says whether this call set it. */
export function markFirstScreenUsable(): boolean {
  if (performance.getEntriesByName(FIRST_SCREEN_USABLE, "mark").length > 0)
    return false;
  performance.mark(FIRST_SCREEN_USABLE);
  return true;
}

/**
 * Runs `work` once the page has painted for the first time, so that work which can wait (fetching
 * the other screens' code) never holds up that paint.
 */
export function afterFirstPaint(work: () => void): void {
  if (performance.getEntriesByType("paint").length > 0) return work();
  try {
    const observer = new PerformanceObserver(() => {
      observer.disconnect();
      work();
    });
    observer.observe({ type: "paint" });
  } catch {
    // No paint timing in this engine: the work only waits for the next task.
    setTimeout(work);
  }
}
