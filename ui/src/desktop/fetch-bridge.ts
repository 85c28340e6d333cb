// Cross-origin HTTP goes through the host's bridge so that the web view's cross-origin rules
// do not apply and redirects are never followed; the program's own assets use the normal fetch.
import { invoke, invokeOrThrow } from "./invoke";

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

export function isBridgedUrl(url: URL, pageOrigin: string): boolean {
  return (
    (url.protocol === "http:" || url.protocol === "https:") &&
    url.origin !== pageOrigin
  );
}

async function bodyBytes(
  body: BodyInit | null | undefined,
): Promise<number[] | null> {
  if (body === null || body === undefined) return null;
  const buffer = await new Response(body).arrayBuffer();
  return buffer.byteLength === 0 ? null : Array.from(new Uint8Array(buffer));
}

function cancelled(): DOMException {
  return new DOMException("Request cancelled", "AbortError");
}

// Every path that stops reading a body tells the host, which otherwise keeps the connection
// busy until its idle limit drops the body.
function releaseBody(bodyRid: number): Promise<void> {
  return invoke("plugin:http|fetch_cancel_body", { rid: bodyRid }).then(
    () => undefined,
  );
}

function bodyStream(
  bodyRid: number,
  signal: AbortSignal,
): ReadableStream<Uint8Array> {
  let onAbort = () => {};
  const stop = () => signal.removeEventListener("abort", onAbort);
  return new ReadableStream<Uint8Array>({
    start(controller) {
      onAbort = () => {
        controller.error(cancelled());
        void releaseBody(bodyRid);
      };
      signal.addEventListener("abort", onAbort, { once: true });
    },
    async pull(controller) {
      let chunk: number[];
      try {
        chunk = await invokeOrThrow<number[]>("plugin:http|fetch_read_body", {
          rid: bodyRid,
        });
      } catch (error) {
        stop();
        void releaseBody(bodyRid);
        throw signal.aborted ? cancelled() : error;
      }
      if (signal.aborted) return;
      if (chunk.length === 0 || chunk[chunk.length - 1] === 1) {
        stop();
        controller.close();
        return;
      }
      controller.enqueue(Uint8Array.from(chunk.slice(0, -1)));
    },
    async cancel() {
      stop();
      await releaseBody(bodyRid);
    },
  });
}

// A reason phrase arrives as the host decoded it (invalid bytes already U+FFFD); the Response
// constructor accepts only tabs, spaces, visible ASCII and Latin-1, so anything else becomes "?"
// rather than failing the whole answer.
function readableReason(text: string): string {
  return text.replace(/[^\t\x20-\x7e\x80-\xff]/g, "?");
}

// The Response constructor only takes statuses 200 to 599; informational answers (101, 103)
// still reach the caller with their real status.
function makeResponse(
  head: SendAnswer,
  body: ReadableStream<Uint8Array> | null,
): Response {
  const constructible = head.status >= 200 && head.status <= 599;
  const response = new Response(body, {
    status: constructible ? head.status : 200,
    statusText: readableReason(head.statusText),
    headers: head.headers,
  });
  Object.defineProperty(response, "url", { value: head.url });
  if (!constructible) {
    Object.defineProperty(response, "status", { value: head.status });
    Object.defineProperty(response, "ok", { value: false });
  }
  return response;
}

export async function bridgedFetch(request: Request): Promise<Response> {
  const signal = request.signal;
  if (signal.aborted) throw cancelled();
  const clientConfig = {
    method: request.method,
    url: request.url,
    headers: [...request.headers.entries()],
    data: await bodyBytes(
      request.method === "GET" || request.method === "HEAD"
        ? null
        : request.body,
    ),
    maxRedirections: 0,
    connectTimeout: null,
    proxy: null,
    danger: null,
    // The host keeps cookies only for requests that ask for them.
    credentials: request.credentials,
  };
  const rid = await invokeOrThrow<number>("plugin:http|fetch", {
    clientConfig,
  });
  const onAbort = () => void invoke("plugin:http|fetch_cancel", { rid });
  signal.addEventListener("abort", onAbort, { once: true });
  try {
    const head = await invokeOrThrow<SendAnswer>("plugin:http|fetch_send", {
      rid,
    });
    const hasBody = !NULL_BODY_STATUSES.has(head.status);
    if (!hasBody || signal.aborted) void releaseBody(head.rid);
    if (signal.aborted) throw cancelled();
    try {
      return makeResponse(head, hasBody ? bodyStream(head.rid, signal) : null);
    } catch (error) {
      if (hasBody) void releaseBody(head.rid);
      throw error;
    }
  } catch (error) {
    if (signal.aborted) throw cancelled();
    throw error;
  } finally {
    signal.removeEventListener("abort", onAbort);
  }
}

/** Installs the routing once, at start-up, before anything talks to a server. */
export function installFetchBridge(
  target: typeof globalThis = globalThis,
): void {
  const nativeFetch = target.fetch.bind(target);
  const pageOrigin = target.location.origin;
  target.fetch = async (
    input: RequestInfo | URL,
    init?: RequestInit,
  ): Promise<Response> => {
    const request = new Request(input, init);
    const url = new URL(request.url, target.location.href);
    return isBridgedUrl(url, pageOrigin)
      ? bridgedFetch(request)
      : nativeFetch(input, init);
  };
}
