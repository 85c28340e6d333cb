// The NOCK price in US dollars, read straight from the provider without an API key (it is
// public data, and asking for it must not start a sign-in). While no price is known every
// USD estimate is hidden, so an unknown price never shows as $0.
import { err, ok, type Result } from "../core/result";
import { isAbort, pageFetch, type Fetcher } from "./fetcher";
import { failureText } from "./settle";
import { Listeners, intervalRepeat, type Repeat } from "./timers";

export const PRICE_POLL_MS = 60_000;
export const PRICE_TIMEOUT_MS = 5_000;
export const INVALID_PRICE = "Invalid price data received";

export interface PriceState {
  nockToUsd: number;
  isLoading: boolean;
  lastUpdated: number | null;
  error: string | null;
}

type PriceAnswer = { price?: unknown; result?: { price?: unknown } } | null;

/** The provider answers the price beside the envelope; the local devnet inside its result. */
function priceIn(answer: unknown): unknown {
  const body = answer as PriceAnswer;
  return body?.price ?? body?.result?.price;
}

export async function readPrice(
  rpcUrl: string,
  fetcher: Fetcher,
): Promise<Result<number>> {
  let response: Response;
  try {
    response = await fetcher(rpcUrl, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({
        jsonrpc: "2.0",
        id: "price",
        method: "getTip",
        params: [],
      }),
      credentials: "omit",
      redirect: "error",
      signal: AbortSignal.timeout(PRICE_TIMEOUT_MS),
    });
  } catch (reason) {
    return err(
      isAbort(reason)
        ? "Price request timed out"
        : failureText(reason, "Price request failed"),
    );
  }
  if (!response.ok) {
    const statusText = response.statusText ? " " + response.statusText : "";
    return err(`Price request failed (HTTP ${response.status}${statusText})`);
  }
  const answer: unknown = await response.json().catch(() => null);
  const price = priceIn(answer);
  return typeof price === "number" && Number.isFinite(price) && price > 0
    ? ok(price)
    : err(INVALID_PRICE);
}

export function createPriceFeed(deps: {
  rpcUrl: string;
  fetch?: Fetcher;
  now?: () => number;
  repeat?: Repeat;
  log?: Pick<Console, "warn">;
}) {
  const listeners = new Listeners<PriceState>();
  let state: PriceState = {
    nockToUsd: 0,
    isLoading: false,
    lastUpdated: null,
    error: null,
  };
  let stop: (() => void) | null = null;
  const set = (next: Partial<PriceState>) => {
    state = { ...state, ...next };
    listeners.emit(state);
  };

  async function refresh(): Promise<void> {
    set({ isLoading: true });
    const price = await readPrice(deps.rpcUrl, deps.fetch ?? pageFetch);
    if (price.ok) {
      set({
        nockToUsd: price.value,
        isLoading: false,
        error: null,
        lastUpdated: (deps.now ?? Date.now)(),
      });
      return;
    }
    (deps.log ?? console).warn(
      "NOCK price unavailable; USD estimates are hidden: " + price.error,
    );
    set({ nockToUsd: 0, isLoading: false, error: price.error });
  }

  return {
    get state() {
      return state;
    },
    subscribe(listener: (state: PriceState) => void): () => void {
      listener(state);
      return listeners.add(listener);
    },
    /** Once per run of the application; later calls do nothing. */
    init(): void {
      if (stop) return;
      stop = (deps.repeat ?? intervalRepeat)(
        PRICE_POLL_MS,
        () => void refresh(),
      );
      void refresh();
    },
    refresh,
    destroy(): void {
      stop?.();
      stop = null;
    },
  };
}

export type PriceFeed = ReturnType<typeof createPriceFeed>;
