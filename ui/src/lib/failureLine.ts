// A provider failure as a sentence for the screen. The transport reports a refused status as
// "HTTP <status>: <body>", and a proxy or server in front of the provider often answers with
// an HTML page: markup is no message, so the status's own reason phrase stands in for it.

const REASONS: Readonly<Record<number, string>> = {
  400: "Bad Request",
  401: "Unauthorized",
  403: "Forbidden",
  404: "Not Found",
  405: "Method Not Allowed",
  408: "Request Timeout",
  413: "Payload Too Large",
  429: "Too Many Requests",
  500: "Internal Server Error",
  501: "Not Implemented",
  502: "Bad Gateway",
  503: "Service Unavailable",
  504: "Gateway Timeout",
};

const HTTP_FAILURE = /^HTTP (\d{3}): ?([\s\S]*)$/;
const MARKUP = /<\s*[a-z!/?][^>]*>/i;
// A body longer than this is a page, not a message.
const LONGEST_BODY = 200;

function reasonOf(status: number): string {
  return (
    REASONS[status] ??
    (status >= 500 ? "Server error" : status >= 400 ? "Request refused" : "")
  );
}

export function failureLine(message: string): string {
  const match = HTTP_FAILURE.exec(message);
  if (!match) return message;
  const status = Number(match[1]);
  const body = (match[2] ?? "").trim().replace(/\s+/g, " ");
  if (body && !MARKUP.test(body) && body.length <= LONGEST_BODY) {
    return `HTTP ${status}: ${body}`;
  }
  const reason = reasonOf(status);
  return reason ? `HTTP ${status}: ${reason}` : `HTTP ${status}`;
}
