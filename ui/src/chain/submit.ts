// The submission path of one signed payment: the vault converts the wallet form to the raw form,
// the client kit reads it into the public API's send request, and the request goes over gRPC-web
// through the authenticated transport. The answer is the id the submitted transaction carries.
import { andThen, err, messageOf, ok, type Result } from "../core/result";
import type { NockchainClient } from "./grpc";
import {
  sendFailureText,
  sendOutcome,
  sendRequest,
  type RawSendRequest,
} from "./submission";
import type { VaultSend } from "../vault/types";

/** What the wallet uses of the client kit to read a raw transaction. */
export interface SendKit {
  rawTxSendRequest(base64RawJam: string): Result<RawSendRequest>;
}

export interface SubmitDeps {
  vault: VaultSend;
  loadKit: () => Promise<SendKit>;
  /** The gRPC client, made once: the routing of the two wallet methods is set up with it. */
  client: () => NockchainClient;
  log?: Pick<Console, "warn">;
}

async function rawForm(
  vault: VaultSend,
  base64Tx: string,
): Promise<Result<string>> {
  const reply = await vault({ type: "vault:toRawTxJam", base64Jam: base64Tx });
  if (!reply?.success) return err(reply?.error || "Vault operation failed");
  return typeof reply.data === "string"
    ? ok(reply.data)
    : err("Invalid toRawTxJam response from WASM");
}

export function createSubmitter(deps: SubmitDeps) {
  let kit: Promise<SendKit> | null = null;
  const loadKit = () => {
    kit ??= deps.loadKit().catch((reason: unknown) => {
      kit = null;
      throw reason;
    });
    return kit;
  };

  /** Submits a base64 wallet-form transaction; answers the raw transaction's id. */
  async function submitKeyproofV1Transaction(
    base64Tx: string,
  ): Promise<Result<string>> {
    let module: SendKit;
    try {
      module = await loadKit();
    } catch (reason) {
      return err(
        `Failed to load the Nockchain client kit: ${messageOf(reason)}`,
      );
    }
    const raw = await rawForm(deps.vault, base64Tx);
    const read = andThen(raw, (text) => module.rawTxSendRequest(text));
    if (!read.ok) return read;
    const request = sendRequest(read.value);
    if (!request.ok) return request;
    try {
      const answer = await deps.client().walletSendTransaction(request.value);
      const outcome = sendOutcome(answer);
      return outcome.ok ? ok(read.value.txId) : outcome;
    } catch (reason) {
      return err(sendFailureText(reason));
    }
  }

  return { submitKeyproofV1Transaction };
}

export type Submitter = ReturnType<typeof createSubmitter>;
