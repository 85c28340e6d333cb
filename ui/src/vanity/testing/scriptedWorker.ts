// A stand-in for the search worker under Node (which has no browser Worker): it answers each
// "start" with its scripted replies and each "stop" with its stop replies.
export class ScriptedWorker {
  onmessage: ((event: MessageEvent<unknown>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = 0;
  sent: unknown[] = [];
  constructor(
    private readonly replies: unknown[],
    private readonly stopReplies: unknown[] = [],
  ) {}
  postMessage(message: unknown) {
    this.sent.push(message);
    const stop = (message as { type?: unknown }).type === "stop";
    const replies = stop ? this.stopReplies : this.replies;
    queueMicrotask(() => {
      for (const data of replies)
        this.onmessage?.({ data } as MessageEvent<unknown>);
    });
  }
  terminate() {
    this.terminated++;
  }
}
