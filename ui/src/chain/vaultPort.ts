// The vault messages the sign-in needs. The key that signs never leaves the vault's core; the
// sealed credential is bound to its sign-in context.
import { isKeyproofAnswer, type KeyproofAnswer } from "../vault/shapes";
import type { VaultRequest, VaultSend } from "../vault/types";

export type { VaultSend };
export type KeyproofSignature = KeyproofAnswer;

export interface ChainVault {
  isUnlocked(): Promise<boolean>;
  signKeyproofV1(
    nickname: string,
    address: string,
    message: string,
  ): Promise<KeyproofSignature>;
  seal(context: string, value: string): Promise<string>;
  open(context: string, envelope: string): Promise<string>;
}

async function ask(send: VaultSend, message: VaultRequest): Promise<unknown> {
  const reply = await send(message);
  if (!reply?.success)
    throw new Error(reply?.error || "Vault operation failed");
  return reply.data;
}

function textAnswer(value: unknown): string {
  if (typeof value !== "string") throw new Error("Vault operation failed");
  return value;
}

export function chainVault(send: VaultSend): ChainVault {
  return {
    async isUnlocked() {
      const status = (await ask(send, { type: "vault:status" })) as
        { unlocked?: unknown } | undefined;
      return status?.unlocked === true;
    },
    async signKeyproofV1(nickname, address, message) {
      const answer = await ask(send, {
        type: "vault:signKeyproofV1",
        nickname,
        address,
        message,
      });
      if (!isKeyproofAnswer(answer)) throw new Error("Vault operation failed");
      return { signature: answer.signature, public_key: answer.public_key };
    },
    async seal(context, value) {
      return textAnswer(
        await ask(send, { type: "vault:sealSecret", context, value }),
      );
    },
    async open(context, envelope) {
      return textAnswer(
        await ask(send, { type: "vault:openSecret", context, envelope }),
      );
    },
  };
}
