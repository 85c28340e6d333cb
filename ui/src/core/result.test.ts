import { describe, expect, it } from "vitest";
import { err, mapResult, ok, unwrap } from "./result";

describe("Result", () => {
  it("maps values and passes failures through untouched", () => {
    expect(mapResult(ok(2), (n) => n * 3)).toEqual(ok(6));
    const failure = err("Insufficient funds");
    expect(mapResult(failure, (n: number) => n * 3)).toBe(failure);
  });

  it("unwrap throws the failure's message", () => {
    expect(unwrap(ok("x"))).toBe("x");
    expect(() => unwrap(err("Vault is locked"))).toThrow("Vault is locked");
  });
});
