// The Keyproof V1 login: the provider's challenge is checked, the wallet builds the text to sign
// itself and refuses a challenge whose text differs in any character, the vault signs it inside
// its core, and the token exchange opens the accounts session that may issue an API key.
import { err, ok, type Result } from "../core/result";
import { accountsRequest, type AccountsClient } from "./accounts";
import type { SignInContext } from "./session";
import type { ChainVault } from "./vaultPort";

export interface KeyproofChallenge {
  challenge_id: string;
  nonce: string;
  message: string;
  address: string;
  account_type: "v1";
  issued_at: string;
  expires_at: string;
}

export const INVALID_CHALLENGE = "Invalid Keyproof V1 login challenge";
export const INVALID_MESSAGE = "Invalid Keyproof V1 login message";

const MAX_ISSUED_AHEAD_MS = 60_000;
const MAX_ISSUED_AGO_MS = 600_000;

const nonEmpty = (value: unknown): value is string =>
  typeof value === "string" && value.length > 0;

function parsedTime(value: unknown): number {
  return typeof value === "string" ? Date.parse(value) : Number.NaN;
}

export function validateChallenge(
  answer: unknown,
  address: string,
  now: number,
): Result<KeyproofChallenge> {
  const c = (
    typeof answer === "object" && answer !== null ? answer : {}
  ) as Record<string, unknown>;
  const issued = parsedTime(c.issued_at);
  const expires = parsedTime(c.expires_at);
  const valid =
    Number.isFinite(issued) &&
    Number.isFinite(expires) &&
    expires > now &&
    issued <= now + MAX_ISSUED_AHEAD_MS &&
    issued >= now - MAX_ISSUED_AGO_MS &&
    nonEmpty(c.challenge_id) &&
    nonEmpty(c.nonce) &&
    !c.nonce.includes("\n") &&
    typeof c.message === "string" &&
    c.address === address &&
    c.account_type === "v1";
  return valid ? ok(c as unknown as KeyproofChallenge) : err(INVALID_CHALLENGE);
}

/** The time as ISO-8601 UTC in whole seconds: milliseconds are dropped, never rounded. */
export function wholeSecondTime(time: string): string {
  return new Date(Date.parse(time)).toISOString().replace(/\.\d{3}Z$/, "Z");
}

export function loginMessage(
  address: string,
  origin: string,
  challenge: Pick<KeyproofChallenge, "nonce" | "issued_at">,
): string {
  return [
    "Kestrelite Keyproof authentication",
    `Address: ${address}`,
    `Origin: ${origin}`,
    `Challenge: ${challenge.nonce}`,
    `Issued At: ${wholeSecondTime(challenge.issued_at)}`,
  ].join("\n");
}

export interface SignInDeps {
  accounts: AccountsClient;
  vault: ChainVault;
  /** The origin of the page that serves the interface. */
  pageOrigin: string;
  now(): number;
}

export async function keyproofSignIn(
  deps: SignInDeps,
  context: SignInContext,
): Promise<Result<void>> {
  const { address } = context;
  const origin = deps.pageOrigin;
  const answer = await accountsRequest(
    deps.accounts,
    "/auth/keyproof/challenge",
    { address, account_type: "v1", origin },
  );
  if (!answer.ok) return answer;
  const checked = validateChallenge(answer.value, address, deps.now());
  if (!checked.ok) return checked;
  const challenge = checked.value;
  const message = loginMessage(address, origin, challenge);
  if (challenge.message !== message) return err(INVALID_MESSAGE);
  const beforeSigning = deps.accounts.checkSession();
  if (!beforeSigning.ok) return beforeSigning;
  const signed = await deps.vault.signKeyproofV1(
    context.nickname,
    address,
    message,
  );
  if (!signed.ok) return signed;
  const afterSigning = deps.accounts.checkSession();
  if (!afterSigning.ok) return afterSigning;
  const token = await accountsRequest(deps.accounts, "/auth/keyproof/token", {
    address,
    account_type: "v1",
    challenge_id: challenge.challenge_id,
    nonce: challenge.nonce,
    message,
    signature: signed.value.signature,
    public_key: signed.value.public_key,
    origin,
    link_account: false,
  });
  return token.ok ? ok(undefined) : token;
}
