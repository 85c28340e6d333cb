// Renaming and deleting a wallet: vault wallets change in the vault first, then in the state.
// Every failure, the wallet file's included, comes back as the text to show.
import { messageOf } from "../core/result";
import { getVaultNickname, isVaultWallet, type Wallet } from "./wallet";
import { deleteWalletFromVault, renameWalletInVault } from "./walletService";
import { walletState as shared, type WalletState } from "./walletState.svelte";

async function attempt(
  prefix: string,
  work: () => Promise<string | undefined>,
): Promise<string | null> {
  try {
    const failure = await work();
    return failure === undefined ? null : prefix + failure;
  } catch (error) {
    return prefix + messageOf(error);
  }
}

/** Answers null when renamed, else the failure text. */
export function renameWallet(
  target: Wallet,
  name: string,
  state: WalletState = shared,
): Promise<string | null> {
  return attempt("Failed to rename wallet: ", async () => {
    let id = target.id;
    if (isVaultWallet(target)) {
      const done = await renameWalletInVault(getVaultNickname(target), name);
      if (!done.ok) return done.error;
      const renamedId = done.value.id;
      const entry = state.wallets.find((w) => w.id === id);
      if (entry) entry.id = renamedId;
      id = renamedId;
    }
    await state.renameWallet(id, name);
    return undefined;
  });
}

/** Answers null when deleted, else the failure text. */
export function deleteWallet(
  target: Wallet,
  state: WalletState = shared,
): Promise<string | null> {
  return attempt("Failed to delete wallet: ", async () => {
    if (isVaultWallet(target)) {
      const done = await deleteWalletFromVault(getVaultNickname(target));
      if (!done.ok) return done.error;
    }
    await state.deleteWallet(target.id);
    return undefined;
  });
}
