// The wallet's payments: a signed transaction is recorded as a pending entry of its wallet
// before it is sent, so a failed send loses nothing and keeps its notes reserved; resubmission
// sends the same bytes again and counts the attempt; the provider's answers move its status.
import { err, ok, type Result } from "../core/result";
import {
  noteName,
  reservedNotes,
  settleConfirmed,
  type PendingTransaction,
} from "./pending";
import {
  getTransactionSubmission,
  isTransactionInMempool,
  type RpcClient,
} from "./reads";
import {
  INVALID_AMOUNT,
  isPositiveAmount,
  type SignedPayment,
  type SignRecipient,
} from "./signing";

export interface PaymentWallet {
  id: string;
  addresses: string[];
  watchOnly?: boolean;
  hardware?: unknown;
  notes?: unknown[];
  pendingTransactions?: PendingTransaction[];
}

export interface Payment {
  address: string;
  amount: number;
  bridgeEvmAddress?: string;
}

export interface KeptPreview {
  signedTx: string;
  feePaid: number;
  txId: string;
  inputNotes: string[];
}

export interface SendOptions {
  privateOutputs?: boolean;
  expectedNetworkFee?: number;
}

export interface PaymentDeps {
  records: {
    find(id: string): PaymentWallet | undefined;
    update(id: string, fields: Partial<PaymentWallet>): void;
    save(): Promise<void>;
  };
  session: {
    isUnlocked(): boolean;
    activeWallet(): PaymentWallet | null;
  };
  /** Signs with the wallet's key in the vault (software wallets). */
  sign(
    wallet: PaymentWallet,
    notes: unknown[],
    recipients: SignRecipient[],
    options: { privateOutputs: boolean },
  ): Promise<Result<SignedPayment>>;
  submit(base64Tx: string): Promise<Result<string>>;
  rpcV1(): RpcClient;
  /** Forced reloads after a send; a failure is only logged. */
  refreshAfterSend(id: string): Promise<Result<unknown>>;
  now?: () => number;
  log?: Pick<Console, "info" | "warn">;
}

export const TEXTS = {
  locked: "Wallet is locked",
  noWallet: "No active wallet selected",
  noAddress: "Wallet has no address",
  watchOnly: "This wallet is watch-only and cannot sign transactions.",
  busy: "A transaction is already being prepared for this wallet",
  noRecipient: "A recipient is required",
  bridgePrivate: "Bridge deposits require public outputs",
  hardwarePrivate: "Hardware wallets do not support private outputs yet.",
  hardwareSigning:
    "Signing on the hardware wallet is not available in this version yet",
  inputsChanged: "Transaction inputs changed; refresh the fee preview",
  allReserved:
    "No notes available for transaction (all notes are reserved by pending transactions)",
  signFailed: "Failed to sign transaction",
  incomplete: "Signed transaction metadata is incomplete",
  feeChanged: "Network fee changed; review the bridge again",
  bridgeUnverified: "Bridge deposits cannot be verified in this version yet",
  walletNotFound: "Wallet not found",
  pendingNotFound: "Pending transaction not found",
  noPayload: "Pending transaction is missing signed payload",
  otherId: "Submission returned a different transaction ID",
} as const;

const LOG = "[SendTransaction]";

export function createPayments(deps: PaymentDeps) {
  const now = deps.now ?? Date.now;
  const log = deps.log ?? console;
  const busy = new Set<string>();

  function preflight(
    payments: Payment[],
    options: SendOptions,
  ): Result<PaymentWallet> {
    if (!deps.session.isUnlocked()) return err(TEXTS.locked);
    const wallet = deps.session.activeWallet();
    if (!wallet) return err(TEXTS.noWallet);
    if (!wallet.addresses[0]) return err(TEXTS.noAddress);
    if (wallet.watchOnly && !wallet.hardware) return err(TEXTS.watchOnly);
    if (busy.has(wallet.id)) return err(TEXTS.busy);
    if (!payments.every((p) => isPositiveAmount(p.amount)))
      return err(INVALID_AMOUNT);
    if (payments.length === 0) return err(TEXTS.noRecipient);
    if (options.privateOutputs && payments.some((p) => p.bridgeEvmAddress))
      return err(TEXTS.bridgePrivate);
    return ok(wallet);
  }

  async function obtainSigned(
    wallet: PaymentWallet,
    payments: Payment[],
    preview: KeptPreview | undefined,
    options: SendOptions,
  ): Promise<Result<SignedPayment>> {
    const reserved = reservedNotes(wallet.pendingTransactions ?? []);
    const available = (wallet.notes ?? []).filter(
      (n) => !reserved.has(noteName(n)),
    );
    if (wallet.hardware) {
      return err(
        options.privateOutputs ? TEXTS.hardwarePrivate : TEXTS.hardwareSigning,
      );
    }
    if (preview) {
      const names = new Set(available.map(noteName));
      if (!preview.inputNotes.every((n) => names.has(n)))
        return err(TEXTS.inputsChanged);
      log.info(LOG, "Reusing cached transaction from fee preview");
      return ok({ ...preview });
    }
    if (available.length === 0) return err(TEXTS.allReserved);
    const recipients = payments.map((p) => ({
      address: p.address,
      gift: p.amount,
      ...(p.bridgeEvmAddress ? { bridgeEvmAddress: p.bridgeEvmAddress } : {}),
    }));
    const signed = await deps.sign(wallet, available, recipients, {
      privateOutputs: options.privateOutputs ?? false,
    });
    return signed.ok ? signed : err(signed.error || TEXTS.signFailed);
  }

  function checkSigned(
    signed: SignedPayment,
    payments: Payment[],
    options: SendOptions,
  ): Result<void> {
    if (!signed.txId || signed.inputNotes.length === 0)
      return err(TEXTS.incomplete);
    if (
      options.expectedNetworkFee !== undefined &&
      signed.feePaid !== options.expectedNetworkFee
    )
      return err(TEXTS.feeChanged);
    // A deposit must be checked against its reviewed intent before it is stored or sent.
    if (payments.some((p) => p.bridgeEvmAddress))
      return err(TEXTS.bridgeUnverified);
    return ok(undefined);
  }

  async function record(
    wallet: PaymentWallet,
    payments: Payment[],
    signed: SignedPayment,
  ) {
    const entry: PendingTransaction = {
      txId: signed.txId,
      recipients: payments.map((p) => ({ ...p })),
      totalAmount: payments.reduce((sum, p) => sum + p.amount, 0),
      fee: signed.feePaid,
      timestamp: now(),
      fromAddress: wallet.addresses[0]!,
      signedTx: signed.signedTx,
      inputNotes: [...signed.inputNotes],
      submitAttempts: 0,
      lastSubmitError: null,
    };
    const latest = deps.records.find(wallet.id) ?? wallet;
    deps.records.update(wallet.id, {
      pendingTransactions: [...(latest.pendingTransactions ?? []), entry],
    });
    await deps.records.save();
  }

  async function sendTransaction(
    payments: Payment[],
    mode: "standard" = "standard",
    preview?: KeptPreview,
    options: SendOptions = {},
  ): Promise<Result<{ signedTx: string; feePaid: number; txId: string }>> {
    void mode;
    const checked = preflight(payments, options);
    if (!checked.ok) return checked;
    const wallet = checked.value;
    busy.add(wallet.id);
    try {
      const signed = await obtainSigned(wallet, payments, preview, options);
      if (!signed.ok) return signed;
      const valid = checkSigned(signed.value, payments, options);
      if (!valid.ok) return valid;
      await record(wallet, payments, signed.value);
      const submitted = await resubmitPendingTransaction(
        wallet.id,
        signed.value.txId,
      );
      if (!submitted.ok) return submitted;
      const refreshed = await deps.refreshAfterSend(wallet.id);
      if (!refreshed.ok)
        log.warn("Failed to refresh notes after send:", refreshed.error);
      const { signedTx, feePaid, txId } = signed.value;
      return ok({ signedTx, feePaid, txId });
    } finally {
      busy.delete(wallet.id);
    }
  }

  /** Replaces one entry by its id, so late answers for one entry never overwrite another. */
  async function updateEntry(
    id: string,
    txId: string,
    fields: Partial<PendingTransaction>,
  ) {
    const wallet = deps.records.find(id);
    if (!wallet) return;
    deps.records.update(id, {
      pendingTransactions: (wallet.pendingTransactions ?? []).map((e) =>
        e.txId === txId ? { ...e, ...fields } : e,
      ),
    });
    await deps.records.save();
  }

  async function trackedStatus(txId: string): Promise<string | undefined> {
    const answer = await getTransactionSubmission(deps.rpcV1(), txId);
    if (!answer.ok || !answer.value) return undefined;
    const { tracked, checkFailed, status } = answer.value;
    return tracked === true &&
      checkFailed === false &&
      typeof status === "string"
      ? status
      : undefined;
  }

  async function resubmitPendingTransaction(
    id: string,
    txId: string,
  ): Promise<Result<void>> {
    const wallet = deps.records.find(id);
    if (!wallet) return err(TEXTS.walletNotFound);
    const entry = wallet.pendingTransactions?.find((e) => e.txId === txId);
    if (!entry) return err(TEXTS.pendingNotFound);
    if (!entry.signedTx) return err(TEXTS.noPayload);
    if (entry.bridge !== undefined) return err(TEXTS.bridgeUnverified);
    const sent = await deps.submit(entry.signedTx);
    const outcome: Result<void> = !sent.ok
      ? sent
      : sent.value === entry.txId
        ? ok(undefined)
        : err(TEXTS.otherId);
    const tracked = await trackedStatus(txId);
    await updateEntry(id, txId, {
      submitAttempts: (entry.submitAttempts ?? 0) + 1,
      lastSubmittedAt: now(),
      submissionStatus: tracked ?? (outcome.ok ? "acknowledged" : "unknown"),
      lastSubmitError: outcome.ok ? null : outcome.error,
    });
    return outcome;
  }

  async function refreshEntry(id: string, entry: PendingTransaction) {
    const [status, mempool] = await Promise.all([
      getTransactionSubmission(deps.rpcV1(), entry.txId),
      isTransactionInMempool(deps.rpcV1(), entry.txId),
    ]);
    const fields: Partial<PendingTransaction> = {
      mempoolPresent: mempool.ok ? mempool.value : undefined,
      mempoolCheckedAt: now(),
    };
    if (status.ok && typeof status.value?.status === "string") {
      fields.submissionStatus = status.value.status;
      if (
        status.value.status === "acknowledged" ||
        status.value.status === "accepted"
      )
        fields.lastSubmitError = null;
    }
    return fields;
  }

  async function refreshSubmissionStatus(id: string): Promise<Result<void>> {
    const wallet = deps.records.find(id);
    if (!wallet) return err(TEXTS.walletNotFound);
    const entries = wallet.pendingTransactions ?? [];
    const updates = await Promise.all(entries.map((e) => refreshEntry(id, e)));
    const latest = deps.records.find(id) ?? wallet;
    const byId = new Map(entries.map((e, i) => [e.txId, updates[i]!]));
    deps.records.update(id, {
      pendingTransactions: (latest.pendingTransactions ?? []).map((e) => ({
        ...e,
        ...byId.get(e.txId),
      })),
    });
    await deps.records.save();
    return ok(undefined);
  }

  async function removePendingTransactions(
    id: string,
    txIds: string[],
  ): Promise<Result<void>> {
    const wallet = deps.records.find(id);
    if (!wallet) return err(TEXTS.walletNotFound);
    const drop = new Set(txIds);
    deps.records.update(id, {
      pendingTransactions: (wallet.pendingTransactions ?? []).filter(
        (e) => !drop.has(e.txId),
      ),
    });
    await deps.records.save();
    return ok(undefined);
  }

  const deletePendingTransaction = (id: string, txId: string) =>
    removePendingTransactions(id, [txId]);

  /** Payments seen in a block: their entries go, and the notes they spent with them. */
  async function confirmPendingTransactions(
    id: string,
    txIds: string[],
  ): Promise<Result<void>> {
    const wallet = deps.records.find(id);
    if (!wallet) return err(TEXTS.walletNotFound);
    deps.records.update(id, settleConfirmed(wallet, new Set(txIds)));
    await deps.records.save();
    return ok(undefined);
  }

  return {
    sendTransaction,
    resubmitPendingTransaction,
    refreshSubmissionStatus,
    removePendingTransactions,
    confirmPendingTransactions,
    deletePendingTransaction,
  };
}

export type Payments = ReturnType<typeof createPayments>;
