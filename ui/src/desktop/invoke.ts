// The one way the interface reaches the host: a named command with a JSON argument object.
// The host answers a JSON value, or refuses with one human-readable message, which the call
// answers as a failed `Result`; no call rejects.
import { err, messageOf, ok, type Result } from "../core/result";

export const HOST_UNAVAILABLE = "The desktop host is not available";

type HostChannel = (
  command: string,
  args: Record<string, unknown>,
) => Promise<unknown>;

/** The host answers commands posted as JSON to this path of the program's own origin: a 200
 *  carries the JSON answer, any other status the one failure text. */
const COMMAND_PATH = "/host/command";
const APP_PROTOCOL = "quillory:";

async function postCommand(
  command: string,
  args: Record<string, unknown>,
): Promise<unknown> {
  const response = await fetch(COMMAND_PATH, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ command, args }),
    cache: "no-store",
  });
  const text = await response.text();
  if (!response.ok) throw new Error(text);
  return JSON.parse(text) as unknown;
}

function webkitChannel(): HostChannel | null {
  return globalThis.location?.protocol === APP_PROTOCOL ? postCommand : null;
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
): Promise<Result<T>> {
  const send = channel ?? webkitChannel();
  if (!send) return err(HOST_UNAVAILABLE);
  try {
    return ok((await send(command, args)) as T);
  } catch (reason) {
    return err(messageOf(reason));
  }
}

/** For the callers whose own contract is to reject (fetch, storage interfaces): the host's
 *  refusal as the Error they reject with. */
export async function invokeOrThrow<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const answer = await invoke<T>(command, args);
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}
