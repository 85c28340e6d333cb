// Which component shows each route. The screens that can come first (welcome and lock) and the
// two that welcome's buttons open at once (create and import) are in the entry bundle; every
// other screen is its own chunk, fetched when its route is entered (or
// earlier, by `prefetchScreens` once the first screen is up), so that the first screen waits
// for none of their code: the chain client, the send and compose flows, the QR encoder.
import type { Component } from "svelte";
import type { Route } from "./lib/router.svelte";
import CreateWallet from "./screens/CreateWallet.svelte";
import ImportWallet from "./screens/ImportWallet.svelte";
import LockScreen from "./screens/LockScreen.svelte";
import Welcome from "./screens/Welcome.svelte";

// The table holds components of different props, each paired with its own props below.
type AnyComponent = Component<any>;

export interface Screen {
  component: AnyComponent;
  props: Record<string, unknown>;
}

type Module = { default: AnyComponent };

export const SCREEN_FAILED = "Quillory couldn’t open this screen. Try again.";

// Screens whose engines are not part of this build say so plainly instead of showing data.
const PENDING: Partial<Record<Route, [string, string]>> = {
  jam: ["Sign transaction", "Opening and signing transaction files is not part of this build yet."],
  "hardware-wallet": ["Hardware", "Connecting a Quillory device is not part of this build yet."],
}; // prettier-ignore

const unavailable = () => import("./screens/Unavailable.svelte");

const LOADERS: Partial<Record<Route, [() => Promise<Module>, Record<string, unknown>]>> = {
  "seed-phrase": [() => import("./screens/SeedPhrase.svelte"), {}],
  "confirm-seed": [() => import("./screens/ConfirmSeed.svelte"), {}],
  "password-creation": [() => import("./screens/PasswordCreation.svelte"), { flow: "create" }],
  "password-creation-import": [() => import("./screens/PasswordCreation.svelte"), { flow: "import" }],
  "wallet-created": [() => import("./screens/Success.svelte"), { kind: "created" }],
  "wallet-imported": [() => import("./screens/Success.svelte"), { kind: "imported" }],
  "import-watch-only": [() => import("./screens/ImportWatchOnly.svelte"), {}],
  "wallet-management": [() => import("./screens/WalletManagement.svelte"), {}],
  dashboard: [() => import("./screens/Dashboard.svelte"), {}],
  "address-book": [() => import("./screens/AddressBook.svelte"), {}],
  settings: [() => import("./screens/Settings.svelte"), {}],
  history: [() => import("./screens/History.svelte"), {}],
  receive: [() => import("./screens/Receive.svelte"), {}],
  send: [() => import("./screens/Send.svelte"), {}],
  "transaction-details": [() => import("./screens/TransactionDetails.svelte"), {}],
}; // prettier-ignore

const shown = new Map<Route, Screen>([
  ["welcome", { component: Welcome, props: {} }],
  ["lock-screen", { component: LockScreen, props: {} }],
  ["create-wallet", { component: CreateWallet, props: {} }],
  ["import-wallet", { component: ImportWallet, props: {} }],
]);

function loaderOf(
  route: Route,
): [() => Promise<Module>, Record<string, unknown>] {
  const loader = LOADERS[route];
  if (loader) return loader;
  const [title, text] = PENDING[route] ?? [route, ""];
  return [unavailable, { title, text }];
}

/** The route's screen when its code is here already, so that it mounts without a wait. */
export function loadedScreen(route: Route): Screen | undefined {
  return shown.get(route);
}

/** The route's screen, fetching its code the first time. */
export async function loadScreen(route: Route): Promise<Screen> {
  const cached = shown.get(route);
  if (cached) return cached;
  const [load, props] = loaderOf(route);
  const screen = { component: (await load()).default, props };
  shown.set(route, screen);
  return screen;
}

/**
 * Fetches every screen's code in the background, after the first screen is up, so that the next
 * screen is usually there when its route is entered. A failure here is not the user's: the
 * route's own load fetches again and reports it.
 */
export function prefetchScreens(): void {
  for (const [load] of Object.values(LOADERS)) void load().catch(() => {});
  void unavailable().catch(() => {});
}
