// Which screen is showing. Memory only: every start begins at "welcome".

export type Route =
  | "welcome"
  | "create-wallet"
  | "seed-phrase"
  | "confirm-seed"
  | "password-creation"
  | "password-creation-import"
  | "wallet-created"
  | "wallet-imported"
  | "import-wallet"
  | "import-watch-only"
  | "dashboard"
  | "wallet-management"
  | "send"
  | "transaction-details"
  | "receive"
  | "history"
  | "jam"
  | "address-book"
  | "settings"
  | "hardware-wallet"
  | "lock-screen";

const HISTORY_LIMIT = 10;

export const FOCUSED_ROUTES: ReadonlySet<Route> = new Set<Route>([
  "welcome",
  "create-wallet",
  "lock-screen",
  "seed-phrase",
  "confirm-seed",
  "password-creation",
  "password-creation-import",
  "wallet-created",
  "wallet-imported",
  "import-wallet",
]);

/** The flows that create, import or watch a wallet (the focused ones and the watch screen). */
export const ONBOARDING_ROUTES: ReadonlySet<Route> = new Set<Route>([
  ...[...FOCUSED_ROUTES].filter((route) => route !== "lock-screen"),
  "import-watch-only",
]);

export const WIDE_ROUTES: ReadonlySet<Route> = new Set<Route>([
  "dashboard",
  "history",
  "wallet-management",
  "address-book",
  "hardware-wallet",
]);

export function stepOf(route: Route): { step: number; of: number } | null {
  switch (route) {
    case "seed-phrase":
      return { step: 1, of: 3 };
    case "confirm-seed":
      return { step: 2, of: 3 };
    case "password-creation":
      return { step: 3, of: 3 };
    case "import-wallet":
      return { step: 1, of: 2 };
    case "password-creation-import":
      return { step: 2, of: 2 };
    default:
      return null;
  }
}

export class Router {
  currentRoute = $state<Route>("welcome");
  previousRoute = $state<Route | null>(null);
  routeData = $state<Record<string, unknown>>({});
  history = $state<Route[]>([]);
  #onEnter: ((route: Route) => void)[] = [];

  navigate(route: Route, data: Record<string, unknown> = {}): void {
    this.history = [...this.history, this.currentRoute].slice(-HISTORY_LIMIT);
    this.#go(route, data);
  }

  back(): void {
    const last = this.history.at(-1) ?? "welcome";
    this.history = this.history.slice(0, -1);
    this.#go(last, {});
  }

  reset(): void {
    this.history = [];
    this.#go("welcome", {});
  }

  /** Calls `listener` on every route change with the route entered. */
  onEnter(listener: (route: Route) => void): void {
    this.#onEnter.push(listener);
  }

  #go(route: Route, data: Record<string, unknown>): void {
    this.previousRoute = this.currentRoute;
    this.currentRoute = route;
    this.routeData = data;
    for (const listener of this.#onEnter) listener(route);
  }
}

export const router = new Router();
