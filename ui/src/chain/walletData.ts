// Balance, notes and history of the wallets in the store: read from the provider unless a
// fresh copy is cached in the wallet record, then written back to the record and saved.
// A failed read keeps what was loaded before and reports its text through the status.
import { err, ok, type Result } from "../core/result";
import {
  cacheEntry,
  freshData,
  type CacheKind,
  type CachedData,
} from "./cache";
import {
  classifyHistory,
  noBridge,
  type BridgeDetector,
  type HistoryEntry,
} from "./classify";
import { settleConfirmed, type PendingTransaction } from "./pending";
import {
  getBalance,
  getNotesByAddress,
  getRawHistory,
  type ProviderNote,
  type RpcClient,
} from "./reads";

/** The wallet record fields this service reads and writes. */
export interface DataWallet {
  id: string;
  addresses: string[];
  currentAddressIndex: number;
  balance: number;
  notes?: unknown[];
  transactions?: unknown[];
  pendingTransactions?: PendingTransaction[];
  cachedData?: CachedData;
}

export interface WalletRecords {
  find(id: string): DataWallet | undefined;
  /** Replaces the record in the list and, when it is the active one, its copy. */
  update(id: string, fields: Partial<DataWallet>): void;
  save(): Promise<void>;
}

export interface DataStatus {
  isLoading: boolean;
  error: string | null;
}

export interface WalletDataDeps {
  rpc(version: "v0" | "v1"): RpcClient;
  records: WalletRecords;
  now?: () => number;
  log?: Pick<Console, "info" | "warn">;
  detectBridge?: BridgeDetector;
  onStatus?: (status: DataStatus) => void;
}

export const WALLET_NOT_FOUND = "Wallet not found";
const FALLBACK: Record<CacheKind, string> = {
  balance: "Failed to fetch balance",
  notes: "Failed to fetch notes",
  transactions: "Failed to fetch transactions",
};

export function currentAddress(wallet: DataWallet): string | undefined {
  return wallet.addresses[wallet.currentAddressIndex];
}

/** A history written by an older classification counted a self-payment's amount. */
function olderClassification(history: unknown): boolean {
  return (
    Array.isArray(history) &&
    history.some(
      (e: Partial<HistoryEntry>) => e.type === "self" && (e.amount ?? 0) > 0,
    )
  );
}

/** The transactions the history shows in a block: their pending entries are done. */
function confirmedIn(history: HistoryEntry[]): Set<string> {
  return new Set(
    history
      .filter((e) => e.status === "confirmed" || (e.blockHeight ?? 0) > 0)
      .map((e) => e.txId),
  );
}

async function concatNotes(
  client: RpcClient,
  addresses: string[],
): Promise<Result<ProviderNote[]>> {
  const all: ProviderNote[] = [];
  for (const address of addresses) {
    const notes = await getNotesByAddress(client, address);
    if (!notes.ok) return notes;
    all.push(...notes.value);
  }
  return ok(all);
}

export function createWalletData(deps: WalletDataDeps) {
  const now = deps.now ?? Date.now;
  const log = deps.log ?? console;
  const detectBridge = deps.detectBridge ?? noBridge;
  let running = 0;
  const status: DataStatus = { isLoading: false, error: null };
  const publish = () => deps.onStatus?.({ ...status });

  async function tracked<T>(
    kind: CacheKind,
    read: () => Promise<Result<T>>,
  ): Promise<Result<T>> {
    running += 1;
    status.isLoading = true;
    status.error = null;
    publish();
    const result = await read();
    running -= 1;
    status.isLoading = running > 0;
    if (!result.ok) status.error = result.error || FALLBACK[kind];
    publish();
    return result.ok ? result : err(result.error || FALLBACK[kind]);
  }

  async function store(
    wallet: DataWallet,
    kind: CacheKind,
    fields: Partial<DataWallet>,
    data: unknown,
  ): Promise<void> {
    const latest = deps.records.find(wallet.id) ?? wallet;
    deps.records.update(wallet.id, {
      ...fields,
      cachedData: {
        ...latest.cachedData,
        [kind]: cacheEntry(kind, data, now()),
      },
    });
    await deps.records.save();
  }

  function cached(wallet: DataWallet, kind: CacheKind, force: boolean) {
    return force ? null : freshData(wallet.cachedData, kind, now());
  }

  function withWallet<T>(
    id: string,
    kind: CacheKind,
    run: (wallet: DataWallet) => Promise<Result<T>>,
  ): Promise<Result<T>> {
    const wallet = deps.records.find(id);
    if (!wallet) return Promise.resolve(err(WALLET_NOT_FOUND));
    return tracked(kind, () => run(wallet));
  }

  function addressOf(wallet: DataWallet): Result<string> {
    const address = currentAddress(wallet);
    return address ? ok(address) : err("Wallet has no address");
  }

  const fetchBalance = (id: string, force = false) =>
    withWallet(id, "balance", async (wallet): Promise<Result<number>> => {
      const hit = cached(wallet, "balance", force);
      if (hit && typeof hit.data === "number") {
        log.info("Using cached balance for wallet", id);
        return ok(hit.data);
      }
      const address = addressOf(wallet);
      if (!address.ok) return address;
      const balance = await getBalance(deps.rpc("v0"), address.value);
      if (!balance.ok) return balance;
      await store(wallet, "balance", { balance: balance.value }, balance.value);
      return balance;
    });

  const fetchNotes = (id: string, force = false) =>
    withWallet(id, "notes", async (wallet): Promise<Result<ProviderNote[]>> => {
      const hit = cached(wallet, "notes", force);
      if (hit && Array.isArray(hit.data)) {
        log.info("Using cached notes for wallet", id);
        return ok(hit.data as ProviderNote[]);
      }
      const notes = await concatNotes(deps.rpc("v1"), wallet.addresses);
      if (!notes.ok) return notes;
      await store(wallet, "notes", { notes: notes.value }, notes.value);
      return notes;
    });

  const fetchTransactions = (id: string, force = false) =>
    withWallet(
      id,
      "transactions",
      async (wallet): Promise<Result<HistoryEntry[]>> => {
        const hit = cached(wallet, "transactions", force);
        if (hit && Array.isArray(hit.data) && !olderClassification(hit.data))
          return ok(hit.data as HistoryEntry[]);
        const address = addressOf(wallet);
        if (!address.ok) return address;
        const raw = await getRawHistory(deps.rpc("v0"), address.value);
        if (!raw.ok) return raw;
        const history = classifyHistory(address.value, raw.value, detectBridge);
        const latest = deps.records.find(id) ?? wallet;
        await store(
          wallet,
          "transactions",
          {
            transactions: history,
            ...settleConfirmed(latest, confirmedIn(history)),
          },
          history,
        );
        return ok(history);
      },
    );

  /** Balance, then notes; a failure is logged and goes no further. */
  async function refreshWallet(id: string): Promise<void> {
    const balance = await fetchBalance(id);
    const notes = balance.ok ? await fetchNotes(id) : balance;
    if (!notes.ok) log.warn("Failed to refresh wallet:", notes.error);
  }

  return {
    fetchBalance,
    fetchNotes,
    fetchTransactions,
    refreshWallet,
    status: (): DataStatus => ({ ...status }),
  };
}

export type WalletData = ReturnType<typeof createWalletData>;
