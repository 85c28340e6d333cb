// Where the API key comes from: the one cached in memory, the vault-sealed copy in the wallet
// file, or a new sign-in. Concurrent requests of one context share one sign-in; a key the RPC
// service refused is never offered again.
import type { AccountsClient } from "./accounts";
import { accountsRequest } from "./accounts";
import {
  MAX_KEY_LIFETIME_MS,
  isUsableCredential,
  type ApiCredential,
} from "./credential";
import { keyproofSignIn, type SignInDeps } from "./keyproof";
import type { SignInContext } from "./session";

export interface CredentialStorage {
  get(key: string): Promise<unknown>;
  set(key: string, value: string): Promise<void>;
}

export interface CredentialDeps extends Omit<SignInDeps, "accounts"> {
  storage: CredentialStorage;
  /** The accounts client of one sign-in, whose session checks watch that context. */
  accountsFor(context: SignInContext): AccountsClient;
}

export const INVALID_KEY_RESPONSE = "Invalid RPC API key response";
export const KEY_NAME = "Quillory desktop";

function issuedCredential(answer: unknown): ApiCredential {
  const a = (answer ?? {}) as {
    key?: unknown;
    api_key?: { id?: unknown; expires_at?: unknown };
  };
  return {
    key: a.key as string,
    id: a.api_key?.id as string,
    expiresAt: a.api_key?.expires_at as string,
  };
}

export class CredentialStore {
  #cached: { context: string; credential: ApiCredential } | null = null;
  #inFlight: { context: string; pending: Promise<ApiCredential> } | null = null;
  #rejected = new Set<string>();

  constructor(private deps: CredentialDeps) {}

  #fits(credential: unknown): credential is ApiCredential {
    return (
      isUsableCredential(credential, this.deps.now()) &&
      !this.#rejected.has(credential.key)
    );
  }

  async get(context: SignInContext): Promise<ApiCredential> {
    const cached = this.#cached;
    if (cached?.context === context.context && this.#fits(cached.credential))
      return cached.credential;
    if (this.#inFlight?.context !== context.context) {
      const flight = {
        context: context.context,
        pending: this.#obtain(context),
      };
      this.#inFlight = flight;
      const forget = () => {
        if (this.#inFlight === flight) this.#inFlight = null;
      };
      void flight.pending.then((credential) => {
        this.#cached = { context: context.context, credential };
        forget();
      }, forget);
    }
    return this.#inFlight.pending;
  }

  /** The RPC service answered 401 with this key: it is never offered again. */
  reject(key: string): void {
    this.#rejected.add(key);
    if (this.#cached?.credential.key === key) this.#cached = null;
  }

  async #obtain(context: SignInContext): Promise<ApiCredential> {
    const stored = await this.#stored(context);
    if (stored) return stored;
    const accounts = this.deps.accountsFor(context);
    await keyproofSignIn({ ...this.deps, accounts }, context);
    const answer = await accountsRequest(accounts, "/auth/keys", {
      name: KEY_NAME,
      networks: ["mainnet"],
      expires_at: new Date(this.deps.now() + MAX_KEY_LIFETIME_MS).toISOString(),
    });
    const credential = issuedCredential(answer);
    if (!isUsableCredential(credential, this.deps.now()))
      throw new Error(INVALID_KEY_RESPONSE);
    const envelope = await this.deps.vault.seal(
      context.context,
      JSON.stringify(credential),
    );
    accounts.checkSession();
    await this.deps.storage.set(context.storageKey, envelope);
    accounts.checkSession();
    return credential;
  }

  /** The sealed copy; one that cannot be opened or read is an error, not a reason to sign in. */
  async #stored(context: SignInContext): Promise<ApiCredential | null> {
    const session = this.deps.accountsFor(context);
    const envelope = await this.deps.storage.get(context.storageKey);
    session.checkSession();
    if (typeof envelope !== "string" || envelope.length === 0) return null;
    const opened = await this.deps.vault.open(context.context, envelope);
    session.checkSession();
    const credential: unknown = JSON.parse(opened);
    return this.#fits(credential) ? credential : null;
  }
}
