// The moment the first screen can be used (its main button is there), as a performance mark
// that the start-up benchmark reads. Set once per page load: later screens do not move it.
export const FIRST_SCREEN_USABLE = "first-screen-usable";

export function markFirstScreenUsable(): void {
  if (performance.getEntriesByName(FIRST_SCREEN_USABLE, "mark").length > 0)
    return;
  performance.mark(FIRST_SCREEN_USABLE);
}
