// What the send screen asks of the vault and the provider: the fee preview of a form, the
// largest amount "Send All" can carry, the minimum fee, and the password check before paying.
// Keys stay in the vault: a software wallet's preview is signed there, a device wallet's is
// only composed (public data) to learn its fee.
import { err, ok, type Result } from "../core/result";
import type { Payment } from "../chain/payments";
import { getTipHeight } from "../chain/reads";
import { checkSigningInput, createSignedTransaction } from "../chain/signing";
import { loadCore } from "../wasm/core";
import { chainData, vaultNickname } from "./chainData.svelte";
import type { PreviewOutcome } from "./feePreview";
import { SEND_TEXTS, unreservedNotes } from "./sendForm";
import { handleVaultMessage, vaultClient } from "./vault";
import type { Wallet } from "./wallet";

/** A fresh chain height, or null when the provider cannot tell (the engine then uses its rule). */
async function chainHeight(): Promise<number | null> {
  const tip = await getTipHeight(chainData.services.access.rpc("v1"));
  return tip.ok ? tip.value : null;
}

const recipientsOf = (payments: Payment[]) =>
  payments.map((p) => ({ address: p.address, gift: p.amount }));

/** A device wallet's draft, composed without a key, for its fee. */
async function composedFee(
  wallet: Wallet,
  notes: unknown[],
  payments: Payment[],
): Promise<Result<number>> {
  const checked = checkSigningInput(notes, recipientsOf(payments));
  if (!checked.ok) return checked;
  const core = await loadCore();
  const draft = core.composeUnsignedTx(
    wallet.addresses[0] ?? "",
    JSON.stringify(checked.value),
    JSON.stringify(recipientsOf(payments)),
    await chainHeight(),
  );
  if (!draft.ok) return draft;
  const fee = (JSON.parse(draft.value) as { feePaid?: unknown }).feePaid;
  return typeof fee === "number"
    ? ok(fee)
    : err("Invalid composeUnsignedTx response from WASM");
}

export async function previewPayment(
  wallet: Wallet | null,
  payments: Payment[],
  privateOutputs: boolean,
): Promise<Result<PreviewOutcome>> {
  if (!wallet) return err(SEND_TEXTS.noWallet);
  const notes = unreservedNotes(wallet);
  if (!Array.isArray(wallet.notes) || notes.length === 0)
    return err(SEND_TEXTS.noNotes);
  if (wallet.hardware !== undefined) {
    if (privateOutputs) return err(SEND_TEXTS.hardwarePrivate);
    const fee = await composedFee(wallet, notes, payments);
    return fee.ok ? ok({ fee: fee.value }) : fee;
  }
  const signed = await createSignedTransaction(
    { vault: handleVaultMessage, chainHeight },
    vaultNickname(wallet.id),
    notes,
    recipientsOf(payments),
    { privateOutputs },
  );
  return signed.ok
    ? ok({ fee: signed.value.feePaid, kept: signed.value })
    : signed;
}

/** The largest single payment to `recipient` from the wallet's unreserved notes, in nicks. */
export async function sendAllAmount(
  wallet: Wallet,
  recipient: string,
  privateOutputs: boolean,
): Promise<Result<number>> {
  return vaultClient.maxSendAmount(
    wallet.addresses[0] ?? "",
    unreservedNotes(wallet),
    recipient,
    privateOutputs,
    (await chainHeight()) ?? undefined,
  );
}

/** The fee shown before any preview: the minimum network fee, or 1 nick if the vault cannot say. */
export async function minimumFee(): Promise<number> {
  const fee = await vaultClient.getMinNetworkFee();
  return fee.ok && fee.value <= BigInt(Number.MAX_SAFE_INTEGER)
    ? Number(fee.value)
    : 1;
}

const WRONG_PASSWORD_REPLY = "failed to unwrap VMK";

/** The password check before money moves: true, or the text to show. */
export async function confirmPassword(password: string): Promise<Result<true>> {
  if (password === "") return err(SEND_TEXTS.wrongPassword);
  const matches = await vaultClient.checkPassword(password);
  // The vault answers a wrong password by failing to unwrap its key, not with "no match".
  if (!matches.ok)
    return err(
      matches.error === WRONG_PASSWORD_REPLY
        ? SEND_TEXTS.wrongPassword
        : SEND_TEXTS.confirmFailed,
    );
  return matches.value ? ok(true) : err(SEND_TEXTS.wrongPassword);
}
