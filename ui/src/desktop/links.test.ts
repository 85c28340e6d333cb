import { afterEach, expect, it } from "vitest";
import { DESKTOP_ERROR_EVENT, isExternalLink, openExternal } from "./links";
import { setHostChannel } from "./invoke";

afterEach(() => setHostChannel(null));

it("recognises the links that leave the program", () => {
  expect(isExternalLink("https://quillory.io")).toBe(true);
  expect(isExternalLink("http://127.0.0.1")).toBe(true);
  expect(isExternalLink("/settings")).toBe(false);
  expect(isExternalLink("#top")).toBe(false);
});

it("raises desktop-error with the host's reason when opening fails", async () => {
  setHostChannel(async () => {
    throw new Error("URL not allowed: https://evil.example");
  });
  const target = new EventTarget();
  const seen: string[] = [];
  target.addEventListener(DESKTOP_ERROR_EVENT, (e) =>
    seen.push((e as CustomEvent<string>).detail),
  );
  await openExternal("https://evil.example", target);
  expect(seen).toEqual([
    "Unable to open link: URL not allowed: https://evil.example",
  ]);
});
