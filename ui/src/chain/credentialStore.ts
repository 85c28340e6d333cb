// Where the API key comes from: the one cached in memory, the vault-sealed copy in the wallet
// file, or a new sign-in. Concurrent requests of one context share one sign-in; a key the RPC
// service refused is never offered again.
import { err, messageOf, ok, type Result } from "../core/result";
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
  get(key: string): Promise<Result<unknown>>;
  set(key: string, value: string): Promise<Result<void>>;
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
  #inFlight: {
    context: string;
    pending: Promise<Result<ApiCredential>>;
  } | null = null;
  #rejected = new Set<string>();

  constructor(private deps: CredentialDeps) {}

  #fits(credential: unknown): credential is ApiCredential {
    return (
      isUsableCredential(credential, this.deps.now()) &&
      !this.#rejected.has(credential.key)
    );
  }

  get(context: SignInContext): Promise<Result<ApiCredential>> {
    const cached = this.#cached;
    if (cached?.context === context.context && this.#fits(cached.credential))
      return Promise.resolve(ok(cached.credential));
    if (this.#inFlight?.context !== context.context) {
      const flight = {
        context: context.context,
        // Nothing below should throw; if it ever does, the callers still get one answer.
        pending: this.#obtain(context).catch((reason: unknown) =>
          err(messageOf(reason)),
        ),
      };
      this.#inFlight = flight;
      void flight.pending.then((obtained) => {
        if (obtained.ok)
          this.#cached = {
            context: context.context,
            credential: obtained.value,
          };
        if (this.#inFlight === flight) this.#inFlight = null;
      });
    }
    return this.#inFlight.pending;
  }

  /** The RPC service answered 401 with this key: it is never offered again. */
  reject(key: string): void {
    this.#rejected.add(key);
    if (this.#cached?.credential.key === key) this.#cached = null;
  }

  async #obtain(context: SignInContext): Promise<Result<ApiCredential>> {
    const stored = await this.#stored(context);
    if (!stored.ok) return stored;
    if (stored.value) return ok(stored.value);
    const accounts = this.deps.accountsFor(context);
    const signedIn = await keyproofSignIn({ ...this.deps, accounts }, context);
    if (!signedIn.ok) return signedIn;
    const answer = await accountsRequest(accounts, "/auth/keys", {
      name: KEY_NAME,
      networks: ["mainnet"],
      expires_at: new Date(this.deps.now() + MAX_KEY_LIFETIME_MS).toISOString(),
    });
    if (!answer.ok) return answer;
    const credential = issuedCredential(answer.value);
    if (!isUsableCredential(credential, this.deps.now()))
      return err(INVALID_KEY_RESPONSE);
    const envelope = await this.deps.vault.seal(
      context.context,
      JSON.stringify(credential),
    );
    if (!envelope.ok) return envelope;
    const beforeStoring = accounts.checkSession();
    if (!beforeStoring.ok) return beforeStoring;
    const kept = await this.deps.storage.set(
      context.storageKey,
      envelope.value,
    );
    if (!kept.ok) return kept;
    const afterStoring = accounts.checkSession();
    return afterStoring.ok ? ok(credential) : afterStoring;
  }

  /** The sealed copy; one that cannot be opened or read is an error, not a reason to sign in. */
  async #stored(context: SignInContext): Promise<Result<ApiCredential | null>> {
    const session = this.deps.accountsFor(context);
    const envelope = await this.deps.storage.get(context.storageKey);
    if (!envelope.ok) return envelope;
    const afterReading = session.checkSession();
    if (!afterReading.ok) return afterReading;
    if (typeof envelope.value !== "string" || envelope.value.length === 0)
      return ok(null);
    const opened = await this.deps.vault.open(context.context, envelope.value);
    if (!opened.ok) return opened;
    const afterOpening = session.checkSession();
    if (!afterOpening.ok) return afterOpening;
    let credential: unknown;
    try {
      credential = JSON.parse(opened.value);
    } catch (reason) {
      return err(messageOf(reason));
    }
    return ok(this.#fits(credential) ? credential : null);
  }
}
