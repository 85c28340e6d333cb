import { expect, test } from "vitest";
import {
  DEFAULT_SETTINGS,
  readSettings,
  readTheme,
  settings,
} from "./settings.svelte";
import { MemoryStorage } from "./testing";

test("stored settings are merged over the defaults; unreadable ones give the defaults", () => {
  const store = new MemoryStorage();
  store.setItem("settings", JSON.stringify({ autoLockTimeout: 0, extra: 1 }));
  expect(readSettings(store)).toEqual({
    ...DEFAULT_SETTINGS,
    autoLockTimeout: 0,
    extra: 1,
  });
  store.setItem("settings", "{broken");
  expect(readSettings(store)).toEqual(DEFAULT_SETTINGS);
});

test("the first start stores the dark theme; unknown themes are ignored; missing reads light", () => {
  const store = new MemoryStorage();
  settings.load(store);
  expect(store.getItem("theme")).toBe("dark");
  settings.setTheme("neon", store);
  expect(settings.theme).toBe("dark");
  settings.setTheme("light", store);
  expect(store.getItem("theme")).toBe("light");
  store.removeItem("theme");
  expect(readTheme(store)).toBe("light");
});
