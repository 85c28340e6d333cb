import { afterEach, expect, it } from "vitest";
import {
  DESKTOP_ERROR_EVENT,
  externalLink,
  leavesProgram,
  openExternal,
} from "./links";
import { setHostChannel } from "./invoke";

afterEach(() => setHostChannel(null));

const PAGE = "quillory://app/index.html";

it("finds the outside address however the link is spelled", () => {
  const cases: [string, string | null][] = [
    ["https://quillory.io", "https://quillory.io/"],
    ["http://127.0.0.1", "http://127.0.0.1/"],
    ["HTTPS://Quillory.IO/a", "https://quillory.io/a"],
    [" https://quillory.io/b", "https://quillory.io/b"],
    ["\n\thttps://quillory.io/c ", "https://quillory.io/c"],
    ["ht\ttps://quillory.io/d", "https://quillory.io/d"],
    ["/settings", null],
    ["#top", null],
    ["settings", null],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["//evil.example/x", null],
    ["http://[::1", null],
  ];
  for (const [href, expected] of cases) {
    expect(externalLink(href, PAGE)?.href ?? null, href).toBe(expected);
  }
});

it("stops every link that would leave the program, not only http ones", () => {
  const leaving = [
    "https://evil.example",
    "HTTPS://evil.example",
    " https://evil.example",
    "//evil.example/x",
    "javascript:alert(1)",
    "file:///etc/passwd",
    "data:text/html,hi",
    "quillory://other/",
    "http://[::1",
  ];
  for (const href of leaving)
    expect(leavesProgram(href, PAGE), href).toBe(true);
  for (const href of ["/settings", "#top", "lock-screen", "quillory://app/x"]) {
    expect(leavesProgram(href, PAGE), href).toBe(false);
  }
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
