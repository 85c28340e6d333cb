// The web view never navigates away from the program: outside links open in the user's browser,
// and anything else that would leave the program's own pages is stopped here (the host refuses
// such navigations as well).
import { invoke } from "./invoke";

export const DESKTOP_ERROR_EVENT = "desktop-error";

/** An href resolved the way the browser would follow it; null when it is no valid URL. */
export function resolveLink(href: string, base: string): URL | null {
  try {
    // The URL parser itself drops surrounding blanks and control characters, lower-cases the
    // scheme and resolves relative and scheme-relative forms, exactly as navigation does.
    return new URL(href, base);
  } catch {
    return null;
  }
}

/** The http(s) address that a link leads to, or null when it stays in the program or goes
 *  nowhere the browser may be asked to open. */
export function externalLink(href: string, base: string): URL | null {
  const url = resolveLink(href, base);
  if (!url) return null;
  return url.protocol === "http:" || url.protocol === "https:" ? url : null;
}

/** Whether following the href would leave the program's own pages. Scheme and host are
 *  compared, not `origin`: for a scheme like the program's own the URL standard gives every
 *  address the same opaque origin. */
export function leavesProgram(href: string, base: string): boolean {
  const url = resolveLink(href, base);
  const home = new URL(base);
  return (
    url === null || url.protocol !== home.protocol || url.host !== home.host
  );
}

export async function openExternal(
  url: string,
  target: EventTarget = globalThis,
): Promise<void> {
  const opened = await invoke("plugin:opener|open_url", { url });
  if (!opened.ok)
    target.dispatchEvent(
      new CustomEvent(DESKTOP_ERROR_EVENT, {
        detail: `Unable to open link: ${opened.error}`,
      }),
    );
}

function routeLink(href: string, event: Event, win: Window): void {
  const base = win.location.href;
  if (!leavesProgram(href, base)) return;
  event.preventDefault();
  const outside = externalLink(href, base);
  if (outside) void openExternal(outside.href, win);
}

export function installLinkRouting(win: Window = window): void {
  win.open = (url?: string | URL) => {
    const outside =
      url === undefined ? null : externalLink(String(url), win.location.href);
    if (outside) void openExternal(outside.href, win);
    return null;
  };
  const onActivate = (event: MouseEvent) => {
    const anchor = (event.target as Element | null)?.closest?.(
      "a[href], area[href]",
    );
    const href = anchor?.getAttribute("href");
    if (href !== null && href !== undefined) routeLink(href, event, win);
  };
  win.document.addEventListener("click", onActivate);
  win.document.addEventListener("auxclick", onActivate);
  win.document.addEventListener("submit", (event) => {
    const form = event.target as HTMLFormElement | null;
    const action = form?.getAttribute?.("action");
    if (action) routeLink(action, event, win);
  });
}
