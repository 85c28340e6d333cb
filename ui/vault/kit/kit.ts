// The wallet's own client-kit layer (WebAssembly module "kit"): Cheetah key objects, key
// hashes, and the chain wallet's message signature with its verification.
//
// Message signature scheme (bit-exact with the chain wallet's message signing):
//   digest    = Tip5 noun hash of the 0-terminated list of the 32-bit little-endian limbs of the
//               message bytes read as one atom (trailing zero bytes vanish; empty message = [0])
//   signature = deterministic Schnorr over the Cheetah curve on that digest
//   value     = { chal, sig }: challenge c and response s as eight 32-bit limbs, least
//               significant first, each limb as 16 lower-case hexadecimal digits
// The public key travels as its 97 point bytes (0x01, then y and x as big-endian words) and as
// the base58 text of those bytes; the key hash is the wallet address text.
import { loadWebModule } from "../core";

export interface KeyproofSignature {
  chal: string;
  sig: string;
}

/** A private key held inside the module; `delete()` wipes and releases it. */
export interface KitPrivateKey {
  valid(): boolean;
  publicKey(): Uint8Array;
  signMessage(message: Uint8Array): string;
  delete(): void;
}

export interface KitWasm {
  KitPrivateKey: new (bytes: Uint8Array) => KitPrivateKey;
  rawPublicKeyHash(publicKey: Uint8Array): string;
  rawVerifyMessage(
    publicKey: Uint8Array,
    chal: string,
    sig: string,
    message: Uint8Array,
  ): string;
}

function unwrap(raw: string): string {
  if (raw.startsWith("1")) return raw.slice(1);
  throw new Error(raw.slice(1));
}

/** The operations the wallet relies on, over one loaded module. */
export class ClientKit {
  constructor(private readonly wasm: KitWasm) {}

  /** A key object from 32 bytes, or null when the bytes make no usable key. */
  privateKeyFromBytes(bytes: Uint8Array): KitPrivateKey | null {
    if (bytes.length !== 32) return null;
    const key = new this.wasm.KitPrivateKey(bytes);
    if (key.valid()) return key;
    key.delete();
    return null;
  }

  publicKeyHash(publicKey: Uint8Array): string {
    return unwrap(this.wasm.rawPublicKeyHash(publicKey));
  }

  signMessage(key: KitPrivateKey, message: Uint8Array): KeyproofSignature {
    return JSON.parse(unwrap(key.signMessage(message))) as KeyproofSignature;
  }

  verifyMessage(
    publicKey: Uint8Array,
    signature: KeyproofSignature,
    message: Uint8Array,
  ): boolean {
    if (
      typeof signature?.chal !== "string" ||
      typeof signature?.sig !== "string"
    )
      return false;
    return (
      unwrap(
        this.wasm.rawVerifyMessage(
          publicKey,
          signature.chal,
          signature.sig,
          message,
        ),
      ) === "true"
    );
  }
}

let loading: Promise<ClientKit> | null = null;

/** The kit of the web view, loaded once; a failed load is retried by the next call. */
export function loadWebKit(): Promise<ClientKit> {
  loading ??= loadWebModule<KitWasm>("kit")
    .then((wasm) => new ClientKit(wasm))
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}
