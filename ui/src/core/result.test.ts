import { describe, expect, it } from "vitest";
import { andThen, err, mapResult, messageOf, ok, unwrap } from "./result";

describe("Result", () => {
  it("maps values and passes failures through untouched", () => {
    expect(mapResult(ok(2), (n) => n * 3)).toEqual(ok(6));
    const failure = err("Insufficient funds");
    expect(mapResult(failure, (n: number) => n * 3)).toBe(failure);
  });

  it("chains fallible steps, stopping at the first failure", () => {
    const half = (n: number) => (n % 2 ? err(`${n} is odd`) : ok(n / 2));
    expect(andThen(ok(8), half)).toEqual(ok(4));
    expect(andThen(andThen(ok(6), half), half)).toEqual(err("3 is odd"));
    const failure = err("no number");
    expect(andThen(failure, half)).toBe(failure);
  });

  it("unwrap throws the failure's message", () => {
    expect(unwrap(ok("x"))).toBe("x");
    expect(() => unwrap(err("Vault is locked"))).toThrow("Vault is locked");
  });

  it("reads the message of anything thrown", () => {
    expect(messageOf(new Error("host down"))).toBe("host down");
    expect(messageOf("plain text")).toBe("plain text");
  });
});
