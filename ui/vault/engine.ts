// The vault engine: the single entry point through which the interface uses the vault. It
// answers typed messages one at a time, keeps the handle of the unlocked vault and persists the
// vault record in the wallet file. It never throws: every failure becomes an error reply.
import { parseAnswer, type VaultWasm } from "./core";
import {
  isCheckPayload,
  isDeletePayload,
  isExportPayload,
  isKeyproofAnswer,
  isLockPayload,
  isMnemonic,
  isObject,
  isRecordPayload,
  isSummaryPayload,
  isVaultRecord,
  isWalletsPayload,
} from "./shapes";
import type { VaultStorage } from "./storage";
import {
  VAULT_STORAGE_KEY,
  type VaultMessage,
  type VaultRecord,
  type VaultReply,
} from "./types";

export interface VaultEngineOptions {
  storage: VaultStorage;
  loadCore: () => Promise<VaultWasm>;
  /** Where the core comes from, for the load diagnostics. */
  coreLocation: string;
}

export interface VaultEngine {
  handleVaultMessage(message: VaultMessage): Promise<VaultReply>;
}

const LOG = "[VaultWorker]";

/** Transaction messages whose core operations this build does not carry yet. */
export const PENDING_TX_MESSAGES = [
  "vault:createAndSignTx",
  "vault:createAndSignTxWithOptions",
  "vault:inspectTxJam",
  "vault:signTxJam",
  "vault:signTxJamSelected",
  "vault:toRawTxJam",
  "vault:toWalletTxJam",
  "vault:getMinNetworkFee",
] as const;
const TX_NEEDS_UNLOCK = new Set([
  "vault:createAndSignTx",
  "vault:createAndSignTxWithOptions",
  "vault:signTxJam",
  "vault:signTxJamSelected",
]);

const fail = (text: string): never => {
  throw new Error(text);
};

function field(message: VaultMessage, name: string): string {
  const value = message[name];
  return typeof value === "string" ? value : fail(`${name} missing`);
}

function entryOf<T>(table: Record<string, T>, type: unknown): T | undefined {
  return typeof type === "string" && Object.hasOwn(table, type)
    ? table[type]
    : undefined;
}

/** Reply data meaning "success without data". */
const NO_DATA = Symbol("no data");
type Answer = Record<string, unknown> | string | typeof NO_DATA;

export function createVaultEngine(options: VaultEngineOptions): VaultEngine {
  const { storage } = options;
  let handle: number | null = null;
  let coreLoad: Promise<VaultWasm> | null = null;
  let queueTail: Promise<unknown> = Promise.resolve();

  function loadCore(): Promise<VaultWasm> {
    coreLoad ??= (async () => {
      console.info(`${LOG} loading wasm from`, options.coreLocation);
      const core = await options.loadCore();
      console.info(`${LOG} WASM initialized`);
      return core;
    })().catch((error: unknown) => {
      coreLoad = null; // the next message tries again
      throw error;
    });
    return coreLoad;
  }

  // --- the stored record ---------------------------------------------------------------------

  async function readRecord(): Promise<VaultRecord | null> {
    const value = await storage.get(VAULT_STORAGE_KEY);
    if (value === undefined || value === null) return null;
    if (!isVaultRecord(value))
      fail("Stored vault is invalid; preserve its data for recovery");
    return value as VaultRecord;
  }

  async function requireRecord(): Promise<VaultRecord> {
    return (await readRecord()) ?? fail("Vault data missing");
  }

  const writeRecord = (record: VaultRecord) =>
    storage.set(VAULT_STORAGE_KEY, record);

  function requireHandle(lockedText = "Vault is locked"): number {
    return handle ?? fail(lockedText);
  }

  function release(key: number, core: VaultWasm): void {
    try {
      core.freeVaultKey(key);
    } catch {
      // a slot that is already gone needs no release
    }
  }

  /**
   * Stores the record of a payload that carries a new handle and makes that handle current;
   * the previous handle is released. On a failed write the new handle is released instead.
   */
  async function adoptNewHandle(
    core: VaultWasm,
    payload: { vault: VaultRecord; vaultKey: number },
  ) {
    try {
      await writeRecord(payload.vault);
    } catch (error) {
      release(payload.vaultKey, core);
      throw error;
    }
    if (handle !== null && handle !== payload.vaultKey) release(handle, core);
    handle = payload.vaultKey;
  }

  function checked<T>(
    text: string,
    valid: (v: unknown) => boolean,
    name: string,
  ): T {
    const payload = parseAnswer(text);
    if (!valid(payload)) fail(`Invalid ${name} response from WASM`);
    return payload as T;
  }

  /** A read or write of the unlocked vault: run, check, store the record, keep the handle. */
  async function recordOperation(
    name: string,
    valid: (v: unknown) => boolean,
    run: (record: string, key: number) => string,
  ): Promise<Record<string, unknown>> {
    const key = requireHandle();
    const record = await requireRecord();
    const payload = checked<Record<string, unknown> & { vault: VaultRecord }>(
      run(JSON.stringify(record), key),
      valid,
      name,
    );
    await writeRecord(payload.vault);
    if (typeof payload.vaultKey === "number") handle = payload.vaultKey;
    return payload;
  }

  // --- the messages ----------------------------------------------------------------------------

  type Handler = (message: VaultMessage, core: VaultWasm) => Promise<Answer>;

  const recordMessage =
    (
      name: string,
      valid: (v: unknown) => boolean,
      part: string,
      run: (
        m: VaultMessage,
        core: VaultWasm,
        record: string,
        key: number,
      ) => string,
    ): Handler =>
    async (message, core) => {
      const payload = await recordOperation(name, valid, (record, key) =>
        run(message, core, record, key),
      );
      return { [part]: payload[part] };
    };

  // Answered from the stored record alone. The first screen asks for the status, so it must not
  // wait for the core to be fetched and compiled.
  const recordHandlers: Record<string, () => Promise<Answer>> = {
    "vault:status": async () => ({
      exists: (await readRecord()) !== null,
      unlocked: handle !== null,
    }),
    "vault:showLogs": async () => ({ logs: (await requireRecord()).log ?? [] }),
  };

  const handlers: Record<string, Handler> = {
    "vault:newVault": async (message, core) => {
      const password = field(message, "password");
      if ((await readRecord()) !== null) fail("Vault already exists");
      const payload = parseAnswer(core.buildVault(password));
      if (!isRecordPayload(payload)) fail("Invalid vault payload from WASM");
      await adoptNewHandle(
        core,
        payload as { vault: VaultRecord; vaultKey: number },
      );
      return NO_DATA;
    },

    "vault:unlock": async (message, core) => {
      const password = field(message, "password");
      const record = await requireRecord();
      const payload = checked<{
        vault: VaultRecord;
        vaultKey: number;
        wallets: unknown;
      }>(
        core.unlockVault(password, JSON.stringify(record)),
        isWalletsPayload,
        "unlock",
      );
      await adoptNewHandle(core, payload);
      return { wallets: payload.wallets };
    },

    "vault:lock": async (_message, core) => {
      const key = requireHandle("Vault is already locked");
      const record = await requireRecord();
      const payload = checked<{ log: VaultRecord["log"] }>(
        core.lockVault(JSON.stringify(record), key),
        isLockPayload,
        "lock",
      );
      handle = null; // the core has released the slot
      await writeRecord({ ...record, log: payload.log });
      return NO_DATA;
    },

    "vault:wipe": async (_message, core) => {
      if (handle !== null) release(handle, core);
      handle = null;
      await storage.remove(VAULT_STORAGE_KEY);
      return NO_DATA;
    },

    "vault:checkPassword": async (message, core) => {
      const password = field(message, "password");
      const payload = await recordOperation(
        "checkPassword",
        isCheckPayload,
        (record, key) => core.checkPassword(password, record, key),
      );
      return { matches: payload.matches };
    },

    "vault:generateKey": async (_message, core) => ({
      mnemonic: checked<string[]>(
        core.generateKey(),
        isMnemonic,
        "generateKey",
      ),
    }),

    "vault:validateKey": async (message, core) => ({
      address: core.validateWalletKey(field(message, "key")),
    }),

    "vault:importWallet": recordMessage(
      "importWallet",
      isSummaryPayload,
      "wallet",
      (m, core, record, key) =>
        core.importWallet(record, key, field(m, "nickname"), field(m, "key")),
    ),
    "vault:renameWallet": recordMessage(
      "renameWallet",
      isSummaryPayload,
      "wallet",
      (m, core, record, key) =>
        core.renameWallet(
          record,
          key,
          field(m, "oldNickname"),
          field(m, "newNickname"),
        ),
    ),
    "vault:deleteWallet": recordMessage(
      "deleteWallet",
      isDeletePayload,
      "deleted",
      (m, core, record, key) =>
        core.deleteWallet(record, key, field(m, "nickname")),
    ),
    "vault:getPubkey": recordMessage(
      "getPubkey",
      isSummaryPayload,
      "wallet",
      (m, core, record, key) =>
        core.getPubkey(record, key, field(m, "nickname")),
    ),
    "vault:getWallets": recordMessage(
      "getWallets",
      isWalletsPayload,
      "wallets",
      (_m, core, record, key) => core.getWallets(record, key),
    ),
    "vault:exportWallet": recordMessage(
      "exportWallet",
      isExportPayload,
      "wallet",
      (m, core, record, key) =>
        core.exportWallet(record, key, field(m, "nickname")),
    ),

    "vault:sealSecret": async (message, core) =>
      core.sealSecret(
        requireHandle("Unlock your wallet first"),
        field(message, "context"),
        field(message, "value"),
      ),

    "vault:openSecret": async (message, core) =>
      core.openSecret(
        requireHandle("Unlock your wallet first"),
        field(message, "context"),
        field(message, "envelope"),
      ),

    // Signed inside the core with the key of the unlocked vault: no key reaches this layer.
    "vault:signKeyproofV1": async (message, core) => {
      const unlockFirst = "Unlock your wallet first";
      requireHandle(unlockFirst);
      const nickname = field(message, "nickname");
      const address = field(message, "address");
      const text = field(message, "message");
      const record = await readRecord();
      if (record === null || handle === null) fail(unlockFirst);
      return checked<Record<string, unknown>>(
        core.signKeyproofV1(
          JSON.stringify(record),
          handle as number,
          nickname,
          address,
          text,
        ),
        isKeyproofAnswer,
        "signKeyproofV1",
      );
    },
  };

  for (const type of PENDING_TX_MESSAGES) {
    handlers[type] = async () => {
      if (TX_NEEDS_UNLOCK.has(type)) {
        requireHandle();
        await requireRecord();
      }
      return fail(`${type} is not available in this version yet`);
    };
  }

  const reply = (answer: Answer): VaultReply =>
    answer === NO_DATA ? { success: true } : { success: true, data: answer };

  async function run(message: VaultMessage): Promise<VaultReply> {
    try {
      const type = isObject(message) ? message.type : undefined;
      const fromRecord = entryOf(recordHandlers, type);
      if (fromRecord) return reply(await fromRecord());
      const core = await loadCore();
      const handler = entryOf(handlers, type);
      if (!handler) fail("Unknown vault message type");
      return reply(await handler!(message, core));
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      console.error(`${LOG} Error:`, text);
      return { success: false, error: text };
    }
  }

  return {
    handleVaultMessage(message) {
      const turn = queueTail.then(() => run(message));
      queueTail = turn;
      return turn;
    },
  };
}
