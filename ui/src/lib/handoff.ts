// Links that open the send screen prefilled or hand a transaction in for review.
import type { Route } from "./router.svelte";

const HANDOFF_KEY = "handoffRequest";

export type HandoffRequest =
  | { action: "send"; to: string[]; amount: string[]; origin?: string }
  | { action: "jam"; jam: string; toSign: boolean };

export function parseHandoff(params: URLSearchParams): HandoffRequest | null {
  if (params.get("handoff") !== "1") return null;
  const action = params.get("action");
  if (action === "send" || action === "pay") {
    const to = params.getAll("to");
    const amount = params.getAll("amount");
    if (to.length === 0 || to.length !== amount.length) return null;
    const origin = params.get("origin") ?? undefined;
    return { action: "send", to, amount, ...(origin ? { origin } : {}) };
  }
  if (action === "jam") {
    const jam = params.get("jam") ?? params.get("b64") ?? params.get("tx");
    if (!jam) return null;
    const toSign = ["1", "true", "yes"].includes(params.get("toSign") ?? "");
    return { action: "jam", jam, toSign };
  }
  return null;
}

function storeHandoff(params: URLSearchParams, store: Storage): boolean {
  const request = parseHandoff(params);
  if (!request) return false;
  store.setItem(HANDOFF_KEY, JSON.stringify(request));
  return true;
}

/** Moves a handoff request from the page address into local storage. */
export function captureHandoff(win: Window = window): void {
  const url = new URL(win.location.href);
  if (!storeHandoff(url.searchParams, win.localStorage)) return;
  for (const key of [...url.searchParams.keys()]) url.searchParams.delete(key);
  win.history.replaceState(null, "", url.pathname + url.hash);
}

/** The event by which the host hands in a link that a later launch of the program received. */
export const HANDOFF_EVENT = "quillory-handoff";

/**
 * Stores each handoff request the host hands in (the link's query as the event's detail) and
 * calls `onStored`; answers the function that stops listening.
 */
export function listenForHandoffLinks(
  onStored: () => void,
  win: Window = window,
): () => void {
  const listener = (event: Event) => {
    const query = (event as CustomEvent<unknown>).detail;
    if (typeof query !== "string") return;
    if (storeHandoff(new URLSearchParams(query), win.localStorage)) onStored();
  };
  win.addEventListener(HANDOFF_EVENT, listener);
  return () => win.removeEventListener(HANDOFF_EVENT, listener);
}

/** The route a stored request opens, consuming it; null when there is nothing to apply. */
export function takeHandoff(
  vaultUnlocked: boolean,
  store: Storage = localStorage,
): { route: Route; data: Record<string, unknown> } | null {
  const raw = store.getItem(HANDOFF_KEY);
  if (!raw) return null;
  let request: HandoffRequest;
  try {
    request = JSON.parse(raw) as HandoffRequest;
  } catch {
    store.removeItem(HANDOFF_KEY);
    return null;
  }
  if (request.action === "send" && !vaultUnlocked) return null;
  store.removeItem(HANDOFF_KEY);
  if (request.action === "send") {
    const recipients = request.to.map((address, i) => ({
      address,
      amount: request.amount[i] ?? "",
    }));
    return { route: "send", data: { recipients, origin: request.origin } };
  }
  return { route: "jam", data: { jam: request.jam, toSign: request.toSign } };
}
