// The vault service: the vault client's calls as result objects instead of thrown failures.
import * as client from "./client";

export type ServiceResult<T> =
  { success: true; data: T } | { success: false; error: string };

type Call = (...args: never[]) => Promise<unknown>;
type Wrapped<F extends Call> = (
  ...args: Parameters<F>
) => Promise<ServiceResult<Awaited<ReturnType<F>>>>;

function wrap<F extends Call>(call: F): Wrapped<F> {
  return async (...args) => {
    try {
      return {
        success: true,
        data: (await call(...args)) as Awaited<ReturnType<F>>,
      };
    } catch (error) {
      return {
        success: false,
        error: error instanceof Error ? error.message : String(error),
      };
    }
  };
}

export const vaultStatus = wrap(client.vaultStatus);
export const newVault = wrap(client.newVault);
export const unlockVault = wrap(client.unlockVault);
export const lockVault = wrap(client.lockVault);
export const wipeVault = wrap(client.wipeVault);
export const checkPassword = wrap(client.checkPassword);
export const showLogs = wrap(client.showLogs);
export const generateKey = wrap(client.generateKey);
export const validateWalletKey = wrap(client.validateWalletKey);
export const importWallet = wrap(client.importWallet);
export const renameWallet = wrap(client.renameWallet);
export const deleteWallet = wrap(client.deleteWallet);
export const getPubkey = wrap(client.getPubkey);
export const getWallets = wrap(client.getWallets);
export const exportWallet = wrap(client.exportWallet);
export const createAndSignTx = wrap(client.createAndSignTx);
export const createAndSignTxWithOptions = wrap(
  client.createAndSignTxWithOptions,
);
export const inspectTxJam = wrap(client.inspectTxJam);
export const signTxJam = wrap(client.signTxJam);
export const signTxJamSelected = wrap(client.signTxJamSelected);
export const toRawTxJam = wrap(client.toRawTxJam);
export const toWalletTxJam = wrap(client.toWalletTxJam);
export const getMinNetworkFee = wrap(client.getMinNetworkFee);
