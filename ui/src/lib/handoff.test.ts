import { expect, test } from "vitest";
import { listenForHandoffLinks, parseHandoff, takeHandoff } from "./handoff";
import { MemoryStorage } from "./testing";

const parse = (query: string) => parseHandoff(new URLSearchParams(query));

test("send requests need matching lists; jam requests take the first of jam, b64, tx", () => {
  expect(
    parse("handoff=1&action=pay&to=a&amount=1&to=b&amount=2&origin=x"),
  ).toEqual({
    action: "send",
    to: ["a", "b"],
    amount: ["1", "2"],
    origin: "x",
  });
  expect(parse("handoff=1&action=send&to=a&to=b&amount=1")).toBeNull();
  expect(parse("action=send&to=a&amount=1")).toBeNull();
  expect(parse("handoff=1&action=jam&tx=T&toSign=yes")).toEqual({
    action: "jam",
    jam: "T",
    toSign: true,
  });
  expect(parse("handoff=1&action=jam&b64=B&toSign=0")).toMatchObject({
    jam: "B",
    toSign: false,
  });
});

test("a stored send request waits for an unlocked vault and is consumed once applied", () => {
  const store = new MemoryStorage();
  store.setItem(
    "handoffRequest",
    JSON.stringify(parse("handoff=1&action=send&to=a&amount=5")),
  );
  expect(takeHandoff(false, store)).toBeNull();
  expect(takeHandoff(true, store)).toEqual({
    route: "send",
    data: { recipients: [{ address: "a", amount: "5" }], origin: undefined },
  });
  expect(store.getItem("handoffRequest")).toBeNull();
});

test("a link the host hands in is stored and announced; anything else is ignored", () => {
  const store = new MemoryStorage();
  const win = Object.assign(new EventTarget(), {
    localStorage: store,
  }) as unknown as Window;
  let announced = 0;
  const stop = listenForHandoffLinks(() => announced++, win);
  const handIn = (detail: unknown) =>
    win.dispatchEvent(new CustomEvent("quillory-handoff", { detail }));

  handIn("?action=jam&b64=AAE");
  handIn(42);
  expect(announced).toBe(0);
  handIn("?handoff=1&action=jam&b64=AAE");
  expect(announced).toBe(1);
  expect(JSON.parse(store.getItem("handoffRequest") ?? "")).toEqual({
    action: "jam",
    jam: "AAE",
    toSign: false,
  });

  stop();
  handIn("?handoff=1&action=jam&b64=AAI");
  expect(announced).toBe(1);
});
