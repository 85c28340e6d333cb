// The composer worker: one request, one answer, then the caller ends it.
import { loadWasmModule } from "../wasm/loader";
import type { CoreModule } from "../wasm/core";
import type { ComposeReply, ComposeRequest } from "./protocol";
import { runComposition } from "./run";

const scope = self as unknown as {
  postMessage(message: ComposeReply, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<ComposeRequest>) => void) | null;
};

async function answer(event: MessageEvent<ComposeRequest>): Promise<void> {
  let core: CoreModule;
  try {
    core = await loadWasmModule<CoreModule>("quillory_core_wasm");
  } catch {
    scope.postMessage({ error: "Unable to calculate transaction inputs." });
    return;
  }
  const result = runComposition(core, event.data?.input);
  if (!result.ok) scope.postMessage({ error: result.error });
  else scope.postMessage(result.value, [result.value.bytes.buffer]);
}

scope.onmessage = (event) => void answer(event);
