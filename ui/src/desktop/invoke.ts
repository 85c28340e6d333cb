// The one way the interface reaches the host: a named command with a JSON argument object.
// The host answers a JSON value, or rejects with one human-readable message.

export class HostCommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = "HostCommandError";
  }
}

interface ReplyingMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

type HostChannel = (
  command: string,
  args: Record<string, unknown>,
) => Promise<unknown>;

function webkitChannel(): HostChannel | null {
  const handlers = (
    globalThis as {
      webkit?: { messageHandlers?: Record<string, ReplyingMessageHandler> };
    }
  ).webkit?.messageHandlers;
  const handler = handlers?.["quillory"];
  if (!handler) return null;
  return (command, args) => handler.postMessage({ command, args });
}

let channel: HostChannel | null = null;

/** Replaces the channel; tests use it to run the interface outside the host. */
export function setHostChannel(next: HostChannel | null): void {
  channel = next;
}

export function isDesktopHost(): boolean {
  return (channel ?? webkitChannel()) !== null;
}

export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const send = channel ?? webkitChannel();
  if (!send)
    throw new HostCommandError(command, "The desktop host is not available");
  try {
    return (await send(command, args)) as T;
  } catch (reason) {
    const text = reason instanceof Error ? reason.message : String(reason);
    throw new HostCommandError(command, text);
  }
}
