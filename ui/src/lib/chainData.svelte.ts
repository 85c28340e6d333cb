// The interface's one connection to the provider: the signed-in transport for the active
// wallet, the wallet data service writing into the wallet state, and the price, chain tip
// and connection feeds, each mirrored into reactive state for the screens.
import { createChainAccess, type ChainAccess } from "../chain/access";
import { createChainTip } from "../chain/chainTip";
import {
  createConnectionMonitor,
  type ConnectionStatus,
} from "../chain/connection";
// Screens read the connection's wording through the app state, never from the chain layer.
export { CONNECTION_TEXT } from "../chain/connection";
import { hostCredentialStorage } from "../chain/hostStorage";
import { releaseNetwork, type NetworkConfig } from "../chain/network";
import {
  createPriceFeed,
  type PriceFeed,
  type PriceState,
} from "../chain/price";
import { createNockchainClient } from "../chain/grpc";
import {
  createPayments,
  type PaymentWallet,
  type Payments,
} from "../chain/payments";
import { createPendingPoller } from "../chain/pendingPoller";
import { getTipHeight, ping } from "../chain/reads";
import { parseSendRequest } from "../chain/sendKit";
import { createSignedTransaction } from "../chain/signing";
import { createSubmitter } from "../chain/submit";
import { intervalRepeat } from "../chain/timers";
import { loadCore } from "../wasm/core";
import { pageOrigin } from "../chain/pageOrigin";
import { chainVault } from "../chain/vaultPort";
import {
  createWalletData,
  type DataWallet,
  type WalletData,
} from "../chain/walletData";
import { handleVaultMessage } from "./vault";
import { VAULT_PREFIX, type Wallet } from "./wallet";
import { walletState } from "./walletState.svelte";

interface Services {
  network: NetworkConfig;
  access: ChainAccess;
  data: WalletData;
  price: PriceFeed;
  tip: ReturnType<typeof createChainTip>;
  connection: ReturnType<typeof createConnectionMonitor>;
  payments: Payments;
  poller: ReturnType<typeof createPendingPoller>;
}

class ChainData {
  isLoading = $state(false);
  error = $state<string | null>(null);
  price = $state<PriceState>({
    nockToUsd: 0,
    isLoading: false,
    lastUpdated: null,
    error: null,
  });
  tip = $state<number | null>(null);
  connection = $state<ConnectionStatus>("connecting");
  #services: Services | null = null;

  get services(): Services {
    this.#services ??= this.#create();
    return this.#services;
  }

  // Screens read this while rendering, where creating the services (whose price subscription
  // writes state) is not allowed; the address is a release setting and needs none of them.
  get explorerUrl(): string {
    return (this.#services?.network ?? releaseNetwork()).EXPLORER_URL;
  }

  #create(): Services {
    const network = releaseNetwork();
    const access = createChainAccess({
      network,
      vault: chainVault(handleVaultMessage),
      wallets: {
        isLocked: () => walletState.isLocked,
        activeWallet: () => walletState.activeWallet,
      },
      storage: hostCredentialStorage,
      pageOrigin: pageOrigin(location),
    });
    const data = createWalletData({
      rpc: (version) => access.rpc(version),
      records: {
        find: (id) => walletState.wallets.find((w) => w.id === id),
        update: (id, fields) => replaceWallet(id, fields),
        save: () => walletState.saveToStorage(),
      },
      onStatus: (status) => {
        this.isLoading = status.isLoading;
        this.error = status.error;
      },
    });
    const price = createPriceFeed({ rpcUrl: network.RPC_URL });
    price.subscribe((state) => (this.price = state));
    const tip = createChainTip(() => getTipHeight(access.rpc("v1")));
    const connection = createConnectionMonitor(() => ping(access.rpc("v0")));
    const { payments, poller } = createPaymentServices(access, data, network);
    return { network, access, data, price, tip, connection, payments, poller };
  }

  /** After unlocking: the price starts, and every wallet with an address reloads its balance. */
  afterUnlock(): void {
    this.#afterUnlock().catch((error: unknown) =>
      console.warn("[WalletData] refresh after unlock failed:", error),
    );
  }

  /** The price feed and the provider's self-test, once per run of the application. */
  startFeeds(): void {
    const services = this.services;
    services.price.init();
    void services.connection.start();
  }

  async #afterUnlock(): Promise<void> {
    const services = this.services;
    this.startFeeds();
    const ids = walletState.wallets
      .filter((w) => w.addresses.length > 0)
      .map((w) => w.id);
    await Promise.all(
      ids.map(async (id) => {
        const balance = await services.data.fetchBalance(id);
        if (!balance.ok)
          console.warn("[WalletData] balance of", id, "failed:", balance.error);
      }),
    );
  }

  /** The home screen's load: balance, notes, history, one after another; the first failure stops it. */
  async loadWallet(id: string, force = false): Promise<void> {
    const { data } = this.services;
    for (const fetch of [
      data.fetchBalance,
      data.fetchNotes,
      data.fetchTransactions,
    ]) {
      const result = await fetch(id, force);
      if (!result.ok) return;
    }
  }

  /** The history screen's load: the history alone. */
  async loadHistory(id: string, force = false): Promise<void> {
    await this.services.data.fetchTransactions(id, force);
  }

  async refreshBalances(ids: string[], force: boolean): Promise<void> {
    const { data } = this.services;
    await Promise.all(ids.map((id) => data.fetchBalance(id, force)));
  }

  watchTip(): () => void {
    return this.services.tip.subscribe((height) => (this.tip = height));
  }

  /** Follows the active wallet's pending payments while a screen that lists them is shown. */
  watchPending(): () => void {
    return this.services.poller.start();
  }

  get payments(): Payments {
    return this.services.payments;
  }

  watchConnection(): () => void {
    return this.services.connection.subscribe(
      (status) => (this.connection = status),
    );
  }
}

function createPaymentServices(
  access: ChainAccess,
  data: WalletData,
  network: NetworkConfig,
) {
  const records = {
    find: (id: string) => walletState.wallets.find((w) => w.id === id),
    update: (id: string, fields: Partial<PaymentWallet>) =>
      replaceWallet(id, fields),
    save: () => walletState.saveToStorage(),
  };
  let client: ReturnType<typeof createNockchainClient> | null = null;
  const submitter = createSubmitter({
    vault: handleVaultMessage,
    loadKit: async () => {
      const core = await loadCore();
      return { rawTxSendRequest: (raw) => parseSendRequest(core, raw) };
    },
    client: () =>
      (client ??= createNockchainClient(network, access.fetchAuthenticatedRpc)),
  });
  const chainHeight = async () => {
    const tip = await getTipHeight(access.rpc("v1"));
    return tip.ok ? tip.value : null;
  };
  const payments = createPayments({
    records,
    session: {
      isUnlocked: () => !walletState.isLocked,
      activeWallet: () => walletState.activeWallet,
    },
    sign: (wallet, notes, recipients, options) =>
      createSignedTransaction(
        { vault: handleVaultMessage, chainHeight },
        vaultNickname(wallet.id),
        notes,
        recipients,
        options,
      ),
    submit: (tx) => submitter.submitKeyproofV1Transaction(tx),
    rpcV1: () => access.rpc("v1"),
    refreshAfterSend: async (id) => {
      const notes = await data.fetchNotes(id, true);
      return notes.ok ? data.fetchBalance(id, true) : notes;
    },
    log: console,
  });
  const poller = createPendingPoller({
    activeWallet: () => walletState.activeWallet,
    payments,
    rpcV0: () => access.rpc("v0"),
    refreshConfirmed: async (id) => {
      await data.fetchTransactions(id, true);
      await data.fetchBalance(id, true);
      await data.fetchNotes(id, true);
    },
    repeat: intervalRepeat,
    log: console,
  });
  return { payments, poller };
}

export const vaultNickname = (id: string) =>
  id.startsWith(VAULT_PREFIX) ? id.slice(VAULT_PREFIX.length) : id;

/** Replaces one wallet record whole, in the list and as the active copy. */
function replaceWallet(
  id: string,
  fields: Partial<DataWallet> | Partial<PaymentWallet>,
): void {
  const index = walletState.wallets.findIndex((w) => w.id === id);
  if (index < 0) return;
  const next = {
    ...$state.snapshot(walletState.wallets[index]!),
    ...fields,
  } as Wallet;
  walletState.wallets[index] = next;
  if (walletState.activeWallet?.id === id)
    walletState.activeWallet = walletState.wallets[index]!;
}

export const chainData = new ChainData();
