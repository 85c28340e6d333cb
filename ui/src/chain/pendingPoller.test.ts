import { expect, test } from "vitest";
import { ok } from "../core/result";
import type { PaymentWallet } from "./payments";
import { createPendingPoller } from "./pendingPoller";
import { ScriptedClient } from "./testing/scriptedClient";

function rig(blockHeights: Record<string, number | null>) {
  const wallet: PaymentWallet = {
    id: "w",
    addresses: ["Mine"],
    pendingTransactions: Object.keys(blockHeights).map(
      (txId) => ({ txId }) as never,
    ),
  };
  const log: string[] = [];
  let gate: Promise<void> | null = null;
  const v0 = new ScriptedClient("v0", {
    getTransactionById: (p) => ({
      blockHeight: blockHeights[(p as { id: string }).id],
    }),
  });
  const poller = createPendingPoller({
    activeWallet: () => wallet,
    payments: {
      refreshSubmissionStatus: async (id) => {
        log.push(`status ${id}`);
        if (gate) await gate;
        return ok(undefined);
      },
      confirmPendingTransactions: async (id, ids) => {
        log.push(`remove ${ids.join(",")}`);
        wallet.pendingTransactions = wallet.pendingTransactions!.filter(
          (e) => !ids.includes(e.txId),
        );
        return ok(undefined);
      },
    },
    rpcV0: () => v0,
    refreshConfirmed: async (id) => {
      log.push(`refresh ${id}`);
    },
    repeat: () => () => {},
  });
  return { poller, log, wallet, hold: (p: Promise<void>) => (gate = p) };
}

test("an entry found in a block is removed and the wallet reloaded", async () => {
  const { poller, log, wallet } = rig({ A: 12, B: null });
  await poller.tick();
  expect(log).toEqual(["status w", "remove A", "refresh w"]);
  expect(wallet.pendingTransactions!.map((e) => e.txId)).toEqual(["B"]);
});

test("nothing in a block: nothing removed, nothing reloaded", async () => {
  const { poller, log } = rig({ A: null });
  await poller.tick();
  expect(log).toEqual(["status w"]);
});

test("a tick never overlaps the previous one", async () => {
  const { poller, log, hold } = rig({ A: 3 });
  let release!: () => void;
  void hold(new Promise((done) => (release = done)));
  const first = poller.tick();
  await poller.tick();
  release();
  await first;
  expect(log).toEqual(["status w", "remove A", "refresh w"]);
});
