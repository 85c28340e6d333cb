// The key helpers of the secret core (phrases, extended keys, key files, addresses). Each
// answers a Result and never throws.
import type { Result } from "../core/result";

export interface KeysModule {
  /** Whether the text is a canonical base58 digest (an address or a note hash). */
  is_valid_pkh(text: string): Result<boolean>;
  /** The full key record of a phrase or zprv as JSON text, secrets included. */
  walletFromKey(key: string | Uint8Array): Result<string>;
  /** keys.export bytes → KeyfileSummary as JSON text, or the reader's message. */
  parse_wallet_keyfile(bytes: Uint8Array): Result<string>;
  /** Whether a signature {chal, sig} by the point text `key` is valid for the message. */
  verify_message(
    key: string,
    chal: string,
    sig: string,
    message: Uint8Array,
  ): Result<boolean>;
}
