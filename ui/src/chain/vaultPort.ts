// The vault messages the sign-in needs. The key that signs never leaves the vault's core; the
// sealed credential is bound to its sign-in context.
import { andThen, err, messageOf, ok, type Result } from "../core/result";
import { isKeyproofAnswer, type KeyproofAnswer } from "../vault/shapes";
import type { VaultRequest, VaultSend } from "../vault/types";

export type { VaultSend };
export type KeyproofSignature = KeyproofAnswer;

export const VAULT_FAILED = "Vault operation failed";

export interface ChainVault {
  isUnlocked(): Promise<Result<boolean>>;
  signKeyproofV1(
    nickname: string,
    address: string,
    message: string,
  ): Promise<Result<KeyproofSignature>>;
  seal(context: string, value: string): Promise<Result<string>>;
  open(context: string, envelope: string): Promise<Result<string>>;
}

async function ask(
  send: VaultSend,
  message: VaultRequest,
): Promise<Result<unknown>> {
  try {
    const reply = await send(message);
    return reply?.success ? ok(reply.data) : err(reply?.error || VAULT_FAILED);
  } catch (reason) {
    return err(messageOf(reason) || VAULT_FAILED);
  }
}

function textAnswer(value: unknown): Result<string> {
  return typeof value === "string" ? ok(value) : err(VAULT_FAILED);
}

export function chainVault(send: VaultSend): ChainVault {
  return {
    async isUnlocked() {
      const status = await ask(send, { type: "vault:status" });
      return andThen(status, (data) =>
        ok((data as { unlocked?: unknown } | undefined)?.unlocked === true),
      );
    },
    async signKeyproofV1(nickname, address, message) {
      const answer = await ask(send, {
        type: "vault:signKeyproofV1",
        nickname,
        address,
        message,
      });
      return andThen(answer, (data) =>
        isKeyproofAnswer(data)
          ? ok({ signature: data.signature, public_key: data.public_key })
          : err(VAULT_FAILED),
      );
    },
    async seal(context, value) {
      const answer = await ask(send, {
        type: "vault:sealSecret",
        context,
        value,
      });
      return andThen(answer, textAnswer);
    },
    async open(context, envelope) {
      const answer = await ask(send, {
        type: "vault:openSecret",
        context,
        envelope,
      });
      return andThen(answer, textAnswer);
    },
  };
}
