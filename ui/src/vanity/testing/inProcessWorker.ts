// The search worker's body behind a Worker's interface, in this thread, with its own instance of
// the real search module: Node has no browser Worker, and the real worker file only adds the
// module fetch and its globals. Each one yields through a zero-delay timer as the worker does, so
// several of them take turns the way several worker threads share the machine.
import type { VanityModule } from "../../wasm/vanity";
import type { FromWorker, ToWorker } from "../protocol";
import { runSearch } from "../search";
import { nodeEnvironment } from "./nodeSearch";

export class InProcessSearchWorker {
  onmessage: ((event: MessageEvent<unknown>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  readonly starts: ToWorker[] = [];
  /** Every key document this worker posted, to check that the losers are wiped. */
  readonly posted: FromWorker[] = [];
  terminated = false;
  private stopRequested = false;
  done: Promise<void> = Promise.resolve();

  constructor(private readonly module: VanityModule) {}

  postMessage(message: ToWorker): void {
    this.starts.push(message);
    if (message.type === "stop") this.stopRequested = true;
    else this.done = this.run(message);
  }

  terminate(): void {
    this.terminated = true;
  }

  private async run(message: Extract<ToWorker, { type: "start" }>) {
    await runSearch(message, {
      ...nodeEnvironment(this.module, this.posted),
      post: (m) => {
        this.posted.push(m);
        // A terminated worker's messages are never delivered.
        if (!this.terminated) this.onmessage?.({ data: m } as MessageEvent);
      },
      stopped: () => this.stopRequested || this.terminated,
      yieldToEvents: () => new Promise((resolve) => setTimeout(resolve, 0)),
    });
  }
}
