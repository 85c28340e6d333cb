// Follows the active wallet's pending payments into a block: every tick refreshes their
// submission status, then asks for each transaction; one found in a block is done, so its entry
// goes, with the notes it spent, and the wallet's history, balance and notes are read again. A tick never overlaps the
// previous one, and a failed tick just waits for the next.
import { getTransaction, type RpcClient } from "./reads";
import type { Payments, PaymentWallet } from "./payments";
import type { Repeat } from "./timers";

export const POLL_MS = 10_000;

export interface PollerDeps {
  activeWallet(): PaymentWallet | null;
  payments: Pick<
    Payments,
    "refreshSubmissionStatus" | "confirmPendingTransactions"
  >;
  rpcV0(): RpcClient;
  /** Forced reloads of history, balance and notes. */
  refreshConfirmed(id: string): Promise<void>;
  repeat: Repeat;
  log?: Pick<Console, "warn">;
}

export function createPendingPoller(deps: PollerDeps) {
  let running = false;

  async function confirmedIds(wallet: PaymentWallet): Promise<string[]> {
    const ids: string[] = [];
    for (const entry of wallet.pendingTransactions ?? []) {
      const tx = await getTransaction(deps.rpcV0(), entry.txId);
      if (tx.ok && (tx.value?.blockHeight ?? 0) > 0) ids.push(entry.txId);
    }
    return ids;
  }

  async function tick(): Promise<void> {
    if (running) return;
    running = true;
    try {
      const wallet = deps.activeWallet();
      if (!wallet?.pendingTransactions?.length) return;
      await deps.payments.refreshSubmissionStatus(wallet.id);
      const done = await confirmedIds(deps.activeWallet() ?? wallet);
      if (done.length === 0) return;
      await deps.payments.confirmPendingTransactions(wallet.id, done);
      await deps.refreshConfirmed(wallet.id);
    } catch (reason) {
      deps.log?.warn("[PendingPoller] tick failed:", reason);
    } finally {
      running = false;
    }
  }

  /** Starts polling (once now, then every 10 s); answers the function that stops it. */
  function start(): () => void {
    void tick();
    return deps.repeat(POLL_MS, () => void tick());
  }

  return { start, tick };
}
