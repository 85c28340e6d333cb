// The Keyproof V1 login signature made with a wallet's key record. Every copy of the key is
// wiped on every path: the decoded bytes, the kit's key object and the record's secret fields.
import type { Wallet } from "../types";
import { base58Decode, base58Encode } from "./base58";
import type { ClientKit, KeyproofSignature, KitPrivateKey } from "./kit";

export interface KeyproofAnswer {
  signature: KeyproofSignature;
  public_key: string;
}

export function blankSecrets(wallet: Wallet): void {
  wallet.privateKey = "";
  if (wallet.extendedPrivateKey) wallet.extendedPrivateKey = "";
  if (Array.isArray(wallet.seedphrase)) wallet.seedphrase.fill("");
  wallet.seedphrase = null;
}

export function signKeyproof(
  kit: ClientKit,
  wallet: Wallet,
  address: string,
  message: string,
): KeyproofAnswer {
  let bytes: Uint8Array | null = null;
  let key: KitPrivateKey | null = null;
  try {
    bytes = base58Decode(wallet.privateKey);
    if (!bytes || bytes.length !== 32) throw new Error("Invalid signing key");
    key = kit.privateKeyFromBytes(bytes);
    if (!key) throw new Error("Invalid signing key");
    const publicKey = key.publicKey();
    if (kit.publicKeyHash(publicKey) !== address)
      throw new Error("Signing address mismatch");
    const text = new TextEncoder().encode(message);
    const signature = kit.signMessage(key, text);
    if (!kit.verifyMessage(publicKey, signature, text))
      throw new Error("Invalid login signature");
    return { signature, public_key: base58Encode(publicKey) };
  } finally {
    bytes?.fill(0);
    key?.delete();
    blankSecrets(wallet);
  }
}
