// The vault's messages: each request is keyed by its `type`, and each type has its reply data.
// The reply travels as the engine's envelope {success, data, error}, the message format every
// sender of vault messages speaks; the vault client turns it into a Result.
import type {
  FullWallet,
  Inspection,
  KeyproofAnswer,
  SignedTx,
  SigningResult,
  VaultLogEntry,
  WalletSummary,
} from "./shapes";

export type VaultRequest =
  | { type: "vault:status" }
  | { type: "vault:newVault"; password: string }
  | { type: "vault:unlock"; password: string }
  | { type: "vault:lock" }
  | { type: "vault:wipe" }
  | { type: "vault:checkPassword"; password: string }
  | {
      type: "vault:changePassword";
      oldPassword: string;
      newPassword: string;
    }
  | { type: "vault:showLogs" }
  | { type: "vault:generateKey" }
  | { type: "vault:validateKey"; key: string }
  | { type: "vault:importWallet"; nickname: string; key: string }
  | { type: "vault:renameWallet"; oldNickname: string; newNickname: string }
  | { type: "vault:deleteWallet"; nickname: string }
  | { type: "vault:getPubkey"; nickname: string }
  | { type: "vault:getWallets" }
  | { type: "vault:exportWallet"; nickname: string }
  | {
      type: "vault:createAndSignTx";
      nickname: string;
      notes: unknown[];
      recipients: unknown[];
    }
  | {
      type: "vault:createAndSignTxWithOptions";
      nickname: string;
      notes: unknown[];
      recipients: unknown[];
      privateOutputs: boolean;
      chainHeight?: number;
    }
  | { type: "vault:inspectTxJam"; base64Jam: string }
  | { type: "vault:signTxJam"; nickname: string; base64Jam: string }
  | {
      type: "vault:signTxJamSelected";
      nickname: string;
      base64Jam: string;
      selectedSpends: unknown[];
    }
  | { type: "vault:toRawTxJam"; base64Jam: string }
  | { type: "vault:toWalletTxJam"; base64Jam: string }
  | { type: "vault:getMinNetworkFee" }
  | {
      type: "vault:maxSendAmount";
      address: string;
      notes: unknown[];
      recipient: string;
      privateOutputs: boolean;
      chainHeight?: number;
    }
  | {
      type: "vault:signKeyproofV1";
      nickname: string;
      address: string;
      message: string;
    }
  | { type: "vault:sealSecret"; context: string; value: string }
  | { type: "vault:openSecret"; context: string; envelope: string };

export type VaultType = VaultRequest["type"];
export type VaultRequestOf<T extends VaultType> = Extract<
  VaultRequest,
  { type: T }
>;

/** The reply data of each type (`undefined`: success without data). */
export interface VaultAnswers {
  "vault:status": { exists: boolean; unlocked: boolean };
  "vault:newVault": undefined;
  "vault:unlock": { wallets: WalletSummary[] };
  "vault:lock": undefined;
  "vault:wipe": undefined;
  "vault:checkPassword": { matches: boolean };
  "vault:changePassword": undefined;
  "vault:showLogs": { logs: VaultLogEntry[] };
  "vault:generateKey": { mnemonic: string[] };
  "vault:validateKey": { address: string };
  "vault:importWallet": { wallet: WalletSummary };
  "vault:renameWallet": { wallet: WalletSummary };
  "vault:deleteWallet": { deleted: boolean };
  "vault:getPubkey": { wallet: WalletSummary };
  "vault:getWallets": { wallets: WalletSummary[] };
  "vault:exportWallet": { wallet: FullWallet };
  "vault:createAndSignTx": SignedTx;
  "vault:createAndSignTxWithOptions": SignedTx;
  "vault:inspectTxJam": Inspection;
  "vault:signTxJam": SigningResult;
  "vault:signTxJamSelected": SigningResult;
  "vault:toRawTxJam": string;
  "vault:toWalletTxJam": string;
  "vault:getMinNetworkFee": { fee: string };
  "vault:maxSendAmount": { amount: string };
  "vault:signKeyproofV1": KeyproofAnswer;
  "vault:sealSecret": string;
  "vault:openSecret": string;
}

/** The reply envelope of one message type. */
export type VaultReply<T extends VaultType = VaultType> =
  { success: true; data?: VaultAnswers[T] } | { success: false; error: string };

/** Sends one message and answers its reply (the engine, or a stand-in in tests). */
export type VaultSend = <M extends VaultRequest>(
  message: M,
) => Promise<VaultReply<M["type"]>>;
