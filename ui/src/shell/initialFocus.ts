/**
 * Action: the element takes the focus when it appears (and `wanted`), unless something else has
 * it already (a dialog's opener, say).
 *
 * It stands in for the autofocus attribute. WebKit applies that attribute once more at the first
 * frame after the element appears, wherever the focus is by then; when that frame comes late (a
 * busy machine), a user who has already tabbed on to the next field is sent back in mid-word.
 */
export function initialFocus(node: HTMLElement, wanted = true): void {
  if (!wanted) return;
  const active = document.activeElement;
  if (!active || active === document.body) node.focus();
}
