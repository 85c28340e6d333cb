// The web view never navigates away from the program: outside links open in the user's browser.
import { invoke } from "./invoke";

export const DESKTOP_ERROR_EVENT = "desktop-error";

export function isExternalLink(href: string): boolean {
  return href.startsWith("http:") || href.startsWith("https:");
}

export async function openExternal(
  url: string,
  target: EventTarget = globalThis,
): Promise<void> {
  try {
    await invoke("plugin:opener|open_url", { url });
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    target.dispatchEvent(
      new CustomEvent(DESKTOP_ERROR_EVENT, {
        detail: `Unable to open link: ${reason}`,
      }),
    );
  }
}

export function installLinkRouting(win: Window = window): void {
  win.open = (url?: string | URL) => {
    if (url !== undefined) void openExternal(String(url), win);
    return null;
  };
  win.document.addEventListener("click", (event) => {
    const anchor = (event.target as Element | null)?.closest?.("a[href]");
    const href = anchor?.getAttribute("href");
    if (!href || !isExternalLink(href)) return;
    event.preventDefault();
    void openExternal(href, win);
  });
}
