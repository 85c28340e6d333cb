import { afterEach, describe, expect, it } from "vitest";
import { bridgedFetch, isBridgedUrl } from "./fetch-bridge";
import { setHostChannel } from "./invoke";

type Call = { command: string; args: Record<string, unknown> };

// A scripted host: answers each bridge operation the way the real one does.
interface Script {
  statusText?: string;
  headers?: [string, string][];
  onSend?: () => void;
  onRead?: () => void;
}

function scriptedHost(status: number, chunks: number[][], script: Script = {}) {
  const calls: Call[] = [];
  let next = 0;
  setHostChannel(async (command, args) => {
    calls.push({ command, args });
    switch (command) {
      case "plugin:http|fetch":
        return 7;
      case "plugin:http|fetch_send":
        script.onSend?.();
        return {
          status,
          statusText: script.statusText ?? "X",
          url: "https://p.example/a",
          headers: script.headers ?? [["location", "/b"]],
          rid: 9,
        };
      case "plugin:http|fetch_read_body":
        script.onRead?.();
        return next < chunks.length ? [...chunks[next++]!, 0] : [1];
      default:
        return null;
    }
  });
  return calls;
}

afterEach(() => setHostChannel(null));

describe("isBridgedUrl", () => {
  it.each([
    ["https://provider.example/rpc", true],
    ["http://127.0.0.1:27100/rpc", true],
    ["quillory://app/assets/x.wasm", false],
    ["data:text/plain,hi", false],
  ])("%s → %s", (url, bridged) => {
    expect(isBridgedUrl(new URL(url), "quillory://app")).toBe(bridged);
  });
});

describe("bridgedFetch", () => {
  it("never follows redirects and hands the redirect to the caller", async () => {
    const calls = scriptedHost(302, []);
    const response = await bridgedFetch(
      new Request("https://p.example/a", { method: "POST", body: "hi" }),
    );
    expect(response.status).toBe(302);
    expect(response.headers.get("location")).toBe("/b");
    const config = calls[0]!.args["clientConfig"] as Record<string, unknown>;
    expect(config["maxRedirections"]).toBe(0);
    expect(config["data"]).toEqual([104, 105]);
  });

  it.each([
    ["include", "include"],
    ["omit", "omit"],
    [undefined, "same-origin"],
  ] as const)(
    "passes the request's credentials mode %s to the host",
    async (credentials, sent) => {
      const calls = scriptedHost(200, []);
      await bridgedFetch(new Request("https://p.example/a", { credentials }));
      const config = calls[0]!.args["clientConfig"] as Record<string, unknown>;
      expect(config["credentials"]).toBe(sent);
    },
  );

  it("keeps a reason phrase that is not Latin-1 readable instead of failing", async () => {
    scriptedHost(200, [], { statusText: "Caf\ufffd \u20ac\u00e9" });
    const response = await bridgedFetch(new Request("https://p.example/a"));
    expect(response.statusText).toBe("Caf? ?\u00e9");
  });

  it("streams the body chunk by chunk until the end flag", async () => {
    scriptedHost(200, [
      [104, 101],
      [108, 108, 111],
    ]);
    const response = await bridgedFetch(new Request("https://p.example/a"));
    expect(await response.text()).toBe("hello");
  });

  const released = (calls: Call[]) =>
    calls.filter(
      (c) =>
        c.command === "plugin:http|fetch_cancel_body" && c.args["rid"] === 9,
    ).length;

  it.each([101, 103, 204, 205, 304])(
    "status %i has no body: reads nothing and releases the host's stream",
    async (status) => {
      const calls = scriptedHost(status, [[1]]);
      const response = await bridgedFetch(new Request("https://p.example/a"));
      expect(response.status).toBe(status);
      expect(response.body).toBeNull();
      expect(
        calls.some((c) => c.command === "plugin:http|fetch_read_body"),
      ).toBe(false);
      expect(released(calls)).toBe(1);
    },
  );

  it("releases the body when the answer cannot be turned into a Response", async () => {
    const calls = scriptedHost(200, [[1]], {
      headers: [["bad name", "x"]],
    });
    await expect(
      bridgedFetch(new Request("https://p.example/a")),
    ).rejects.toThrow();
    expect(released(calls)).toBe(1);
  });

  it("an abort while the body is read fails the read and releases the body", async () => {
    const controller = new AbortController();
    const calls = scriptedHost(200, [[104], [105]], {
      onRead: () => {
        if (calls.filter((c) => c.command.endsWith("read_body")).length === 2)
          controller.abort();
      },
    });
    const response = await bridgedFetch(
      new Request("https://p.example/a", { signal: controller.signal }),
    );
    await expect(response.text()).rejects.toThrow("Request cancelled");
    expect(released(calls)).toBeGreaterThanOrEqual(1);
  });

  it("an abort right after the head releases the body unread", async () => {
    const controller = new AbortController();
    const calls = scriptedHost(200, [], {
      onSend: () => controller.abort(),
    });
    await expect(
      bridgedFetch(
        new Request("https://p.example/a", { signal: controller.signal }),
      ),
    ).rejects.toThrow("Request cancelled");
    expect(released(calls)).toBe(1);
  });

  it("cancels through the host and fails with 'Request cancelled'", async () => {
    const controller = new AbortController();
    const calls: Call[] = [];
    setHostChannel(async (command, args) => {
      calls.push({ command, args });
      if (command === "plugin:http|fetch") return 3;
      if (command === "plugin:http|fetch_send") {
        controller.abort();
        await new Promise((r) => setTimeout(r, 0));
        throw new Error("aborted");
      }
      return null;
    });
    await expect(
      bridgedFetch(
        new Request("https://p.example/a", { signal: controller.signal }),
      ),
    ).rejects.toThrow("Request cancelled");
    expect(calls).toContainEqual({
      command: "plugin:http|fetch_cancel",
      args: { rid: 3 },
    });
  });
});
