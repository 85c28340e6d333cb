import { expect, test } from "vitest";
import { Router } from "./router.svelte";

test("navigation keeps the last ten routes; back walks them and ends at welcome", () => {
  const router = new Router();
  const entered: string[] = [];
  router.onEnter((r) => entered.push(r));
  router.navigate("dashboard", { from: "test" });
  expect(router.routeData).toEqual({ from: "test" });
  for (let i = 0; i < 12; i++) router.navigate(i % 2 ? "send" : "receive");
  expect(router.history).toHaveLength(10);
  router.back();
  expect(router.currentRoute).toBe("receive");
  expect(router.previousRoute).toBe("send");
  router.reset();
  expect(router.currentRoute).toBe("welcome");
  router.back();
  expect(router.currentRoute).toBe("welcome");
  expect(entered.at(0)).toBe("dashboard");
});
