// Who is signing in: the sign-in context of the active wallet, and the check that it is still
// the wallet in use. Every awaited step of a sign-in is bracketed by that check, so a lock or a
// switch of wallet ends it before anything is signed, sent or stored for the old address.
import { err, ok, type Result } from "../core/result";
import type { NetworkConfig } from "./network";
import type { ChainVault } from "./vaultPort";

export interface SessionWallet {
  id: string;
  name: string;
  addresses: readonly string[];
}

/** The interface's wallet state, as far as the sign-in looks at it. */
export interface WalletSessionSource {
  isLocked(): boolean;
  activeWallet(): SessionWallet | null;
}

export interface SignInContext {
  address: string;
  nickname: string;
  context: string;
  storageKey: string;
}

export const CREDENTIAL_KEY_PREFIX = "morvex_rpc_keyproof_v1:";
export const UNLOCK_FIRST = "Unlock your wallet first";
export const SESSION_ENDED = "Wallet session ended";

const VAULT_ID_PREFIX = "vault-";

export function vaultNickname(wallet: SessionWallet): string {
  return wallet.id.startsWith(VAULT_ID_PREFIX)
    ? wallet.id.slice(VAULT_ID_PREFIX.length)
    : wallet.name;
}

export async function buildSignInContext(
  network: NetworkConfig,
  vault: ChainVault,
  wallets: WalletSessionSource,
): Promise<Result<SignInContext>> {
  const unlocked = await vault.isUnlocked();
  if (!unlocked.ok) return unlocked;
  const wallet = wallets.activeWallet();
  const address = wallet?.addresses[0];
  if (!unlocked.value || wallets.isLocked() || !wallet || !address)
    return err(UNLOCK_FIRST);
  const context = JSON.stringify([
    network.ACCOUNTS_URL,
    network.ACCOUNTS_NETWORK,
    network.RPC_URL,
    network.RPC_V1_URL,
    address,
  ]);
  return ok({
    address,
    nickname: vaultNickname(wallet),
    context,
    storageKey: CREDENTIAL_KEY_PREFIX + context,
  });
}

export function checkSession(
  wallets: WalletSessionSource,
  context: SignInContext,
): Result<void> {
  return wallets.isLocked() ||
    wallets.activeWallet()?.addresses[0] !== context.address
    ? err(SESSION_ENDED)
    : ok(undefined);
}
