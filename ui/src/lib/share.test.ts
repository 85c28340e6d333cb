import { expect, test, vi } from "vitest";
import { shareOrCopy } from "./share";

const clipboard = () => ({ writeText: vi.fn(async () => {}) });

test("the share sheet gets the title and the address, and nothing is copied", async () => {
  const share = vi.fn(async () => {});
  const target = { share, clipboard: clipboard() };
  expect(await shareOrCopy("Addr", target)).toBe("shared");
  expect(share).toHaveBeenCalledWith({
    title: "My Nockchain Address",
    text: "Addr",
  });
  expect(target.clipboard.writeText).not.toHaveBeenCalled();
});

test("without a share sheet the address is copied", async () => {
  const target = { clipboard: clipboard() };
  expect(await shareOrCopy("Addr", target)).toBe("copied");
  expect(target.clipboard.writeText).toHaveBeenCalledWith("Addr");
});

test("a dismissed share sheet copies nothing; a failing one copies", async () => {
  const dismissed = {
    share: async () => {
      throw new DOMException("closed", "AbortError");
    },
    clipboard: clipboard(),
  };
  expect(await shareOrCopy("Addr", dismissed)).toBe("dismissed");
  expect(dismissed.clipboard.writeText).not.toHaveBeenCalled();
  const failing = {
    share: async () => {
      throw new DOMException("no", "NotAllowedError");
    },
    clipboard: clipboard(),
  };
  vi.spyOn(console, "warn").mockImplementation(() => {});
  expect(await shareOrCopy("Addr", failing)).toBe("copied");
  expect(failing.clipboard.writeText).toHaveBeenCalledWith("Addr");
});
