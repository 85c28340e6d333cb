// User settings and the theme, kept in the web view's local storage.

export interface Settings {
  autoLockTimeout: number;
  currency: string;
  language: string;
  developerMode: boolean;
  showTestNetworks: boolean;
  enableNotifications: boolean;
  defaultFeeLevel: string;
  addressBookSyncEnabled: boolean;
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  autoLockTimeout: 5,
  currency: "USD",
  language: "en",
  developerMode: false,
  showTestNetworks: false,
  enableNotifications: true,
  defaultFeeLevel: "standard",
  addressBookSyncEnabled: false,
});

const SETTINGS_KEY = "settings";
const THEME_KEY = "theme";
export const THEMES = ["light", "dark", "dark-blue", "purple"] as const;
export type Theme = (typeof THEMES)[number];

export function readSettings(store: Storage = localStorage): Settings {
  let saved: unknown = null;
  try {
    saved = JSON.parse(store.getItem(SETTINGS_KEY) ?? "null");
  } catch (error) {
    console.warn("Failed to parse settings:", error);
  }
  const overrides =
    saved && typeof saved === "object" && !Array.isArray(saved) ? saved : {};
  return { ...DEFAULT_SETTINGS, ...overrides };
}

class SettingsStore {
  value = $state<Settings>({ ...DEFAULT_SETTINGS });
  theme = $state<Theme>("dark");

  load(store: Storage = localStorage): void {
    this.value = readSettings(store);
    if (store.getItem(THEME_KEY) === null) store.setItem(THEME_KEY, "dark");
    this.theme = readTheme(store);
    applyTheme(this.theme);
  }

  update(changes: Partial<Settings>, store: Storage = localStorage): void {
    this.value = { ...this.value, ...changes };
    store.setItem(SETTINGS_KEY, JSON.stringify(this.value));
  }

  setTheme(theme: string, store: Storage = localStorage): void {
    if (!isTheme(theme)) return;
    this.theme = theme;
    store.setItem(THEME_KEY, theme);
    applyTheme(theme);
  }
}

function isTheme(value: string | null): value is Theme {
  return (THEMES as readonly (string | null)[]).includes(value);
}

export function readTheme(store: Storage = localStorage): Theme {
  const value = store.getItem(THEME_KEY);
  return isTheme(value) ? value : "light";
}

function applyTheme(theme: Theme): void {
  if (typeof document !== "undefined")
    document.documentElement.dataset.theme = theme;
}

export const settings = new SettingsStore();
