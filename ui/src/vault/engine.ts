// The vault engine: the single entry point through which the interface uses the vault. It
// answers typed messages one at a time, keeps the handle of the unlocked vault and persists the
// vault record in the wallet file. It never throws: every failure becomes an error reply.
import { andThen, err, messageOf, ok, type Result } from "../core/result";
import { parseAnswer, type VaultWasm } from "./core";
import {
  isCheckPayload,
  isDeletePayload,
  isExportPayload,
  isInspection,
  isJamText,
  isKeyproofAnswer,
  isLockPayload,
  isMnemonic,
  isObject,
  isRecordPayload,
  isSignedTx,
  isSigningResult,
  isSummaryPayload,
  isVaultRecord,
  isWalletsPayload,
  VAULT_STORAGE_KEY,
  type Guard,
  type VaultRecord,
} from "./shapes";
import type { VaultStorage } from "./storage";
import type {
  VaultReply,
  VaultRequest,
  VaultRequestOf,
  VaultType,
} from "./types";

export interface VaultEngineOptions {
  storage: VaultStorage;
  loadCore: () => Promise<VaultWasm>;
  /** Where the core comes from, for the load diagnostics. */
  coreLocation: string;
}

export interface VaultEngine {
  handleVaultMessage<M extends VaultRequest>(
    message: M,
  ): Promise<VaultReply<M["type"]>>;
}

const LOG = "[VaultWorker]";

/** Every message type, for telling the known apart from the rest before dispatch. */
const KNOWN_TYPES: Record<VaultType, true> = {
  "vault:status": true,
  "vault:newVault": true,
  "vault:unlock": true,
  "vault:lock": true,
  "vault:wipe": true,
  "vault:checkPassword": true,
  "vault:changePassword": true,
  "vault:showLogs": true,
  "vault:generateKey": true,
  "vault:validateKey": true,
  "vault:importWallet": true,
  "vault:renameWallet": true,
  "vault:deleteWallet": true,
  "vault:getPubkey": true,
  "vault:getWallets": true,
  "vault:exportWallet": true,
  "vault:createAndSignTx": true,
  "vault:createAndSignTxWithOptions": true,
  "vault:inspectTxJam": true,
  "vault:signTxJam": true,
  "vault:signTxJamSelected": true,
  "vault:toRawTxJam": true,
  "vault:toWalletTxJam": true,
  "vault:getMinNetworkFee": true,
  "vault:maxSendAmount": true,
  "vault:signKeyproofV1": true,
  "vault:sealSecret": true,
  "vault:openSecret": true,
};

function isVaultRequest(message: unknown): message is VaultRequest {
  return (
    isObject(message) &&
    typeof message.type === "string" &&
    Object.hasOwn(KNOWN_TYPES, message.type)
  );
}

/** A string field of a message; its type says string, but senders are not all typed. */
function field(message: VaultRequest, name: string): Result<string> {
  const value = (message as Record<string, unknown>)[name];
  return typeof value === "string" ? ok(value) : err(`${name} missing`);
}

function entryOf<T>(table: Record<string, T>, type: unknown): T | undefined {
  return typeof type === "string" && Object.hasOwn(table, type)
    ? table[type]
    : undefined;
}

/** Reply data meaning "success without data". */
const NO_DATA = Symbol("no data");
type Answer = Result<unknown>;
const DONE: Answer = ok(NO_DATA);

type NicknameOperation = (
  record: string,
  key: number,
  nickname: string,
) => Result<string>;

/** A core operation on one wallet of the record, named by the message's `nickname`. */
const byNickname =
  (message: VaultRequest, run: NicknameOperation) =>
  (record: string, key: number) =>
    andThen(field(message, "nickname"), (nickname) =>
      run(record, key, nickname),
    );

/** A core answer parsed and checked against its shape. */
function parsed<T>(
  answer: Result<string>,
  valid: Guard<T>,
  invalid: string,
): Result<T> {
  return andThen(answer, (text) => {
    const payload = parseAnswer(text);
    return valid(payload) ? ok(payload) : err(invalid);
  });
}

const invalidResponse = (name: string) => `Invalid ${name} response from WASM`;
const UNLOCK_FIRST = "Unlock your wallet first";

/** A base64 jam answered by the core. */
const jamAnswer =
  (name: string) =>
  (text: string): Answer =>
    isJamText(text) ? ok(text) : err(invalidResponse(name));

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
  // The wallet file is reached through the host, whose failures arrive as thrown errors; they
  // end the message in `run` like any other failure.

  async function readRecord(): Promise<Result<VaultRecord | null>> {
    const value = await storage.get(VAULT_STORAGE_KEY);
    if (value === undefined || value === null) return ok(null);
    return isVaultRecord(value)
      ? ok(value)
      : err("Stored vault is invalid; preserve its data for recovery");
  }

  async function requireRecord(): Promise<Result<VaultRecord>> {
    return andThen(await readRecord(), (record) =>
      record === null ? err("Vault data missing") : ok(record),
    );
  }

  const writeRecord = (record: VaultRecord) =>
    storage.set(VAULT_STORAGE_KEY, record);

  function requireHandle(lockedText = "Vault is locked"): Result<number> {
    return handle === null ? err(lockedText) : ok(handle);
  }

  function release(key: number, core: VaultWasm): void {
    // a slot that is already gone needs no release, so its failure is of no interest
    core.freeVaultKey(key);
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

  /** A read or write of the unlocked vault: run, check, store the record, keep the handle. */
  async function recordOperation<T extends { vault: VaultRecord }>(
    name: string,
    valid: Guard<T>,
    run: (record: string, key: number) => Result<string>,
  ): Promise<Result<T>> {
    const key = requireHandle();
    if (!key.ok) return key;
    const record = await requireRecord();
    if (!record.ok) return record;
    const payload = parsed(
      run(JSON.stringify(record.value), key.value),
      valid,
      invalidResponse(name),
    );
    if (!payload.ok) return payload;
    await writeRecord(payload.value.vault);
    const { vaultKey } = payload.value as { vaultKey?: unknown };
    if (typeof vaultKey === "number") handle = vaultKey;
    return payload;
  }

  // --- the messages ----------------------------------------------------------------------------

  async function newVault(message: VaultRequest, core: VaultWasm) {
    const password = field(message, "password");
    if (!password.ok) return password;
    const stored = await readRecord();
    if (!stored.ok) return stored;
    if (stored.value !== null) return err("Vault already exists");
    const payload = parsed(
      core.buildVault(password.value),
      isRecordPayload,
      "Invalid vault payload from WASM",
    );
    if (!payload.ok) return payload;
    await adoptNewHandle(core, payload.value);
    return DONE;
  }

  async function unlock(message: VaultRequest, core: VaultWasm) {
    const password = field(message, "password");
    if (!password.ok) return password;
    const record = await requireRecord();
    if (!record.ok) return record;
    const payload = parsed(
      core.unlockVault(password.value, JSON.stringify(record.value)),
      isWalletsPayload,
      invalidResponse("unlock"),
    );
    if (!payload.ok) return payload;
    await adoptNewHandle(core, payload.value);
    return ok({ wallets: payload.value.wallets });
  }

  async function lock(core: VaultWasm): Promise<Answer> {
    const key = requireHandle("Vault is already locked");
    if (!key.ok) return key;
    const record = await requireRecord();
    if (!record.ok) return record;
    const payload = parsed(
      core.lockVault(JSON.stringify(record.value), key.value),
      isLockPayload,
      invalidResponse("lock"),
    );
    if (!payload.ok) return payload;
    handle = null; // the core has released the slot
    await writeRecord({ ...record.value, log: payload.value.log });
    return DONE;
  }

  async function wipe(core: VaultWasm): Promise<Answer> {
    if (handle !== null) release(handle, core);
    handle = null;
    await storage.remove(VAULT_STORAGE_KEY);
    return DONE;
  }

  /** One of the wallet reads and writes: answers the named part of the core's payload. */
  async function walletOperation<T extends { vault: VaultRecord }>(
    name: string,
    valid: Guard<T>,
    part: keyof T & string,
    run: (record: string, key: number) => Result<string>,
  ): Promise<Answer> {
    const payload = await recordOperation(name, valid, run);
    return payload.ok ? ok({ [part]: payload.value[part] }) : payload;
  }

  /** Seals or opens a secret with the unlocked vault's key; the record is not read. */
  function secretOperation(
    message: VaultRequest,
    name: "envelope" | "value",
    run: (key: number, context: string, input: string) => Result<string>,
  ): Answer {
    return andThen(requireHandle(UNLOCK_FIRST), (key) =>
      andThen(field(message, "context"), (context) =>
        andThen(field(message, name), (input) => run(key, context, input)),
      ),
    );
  }

  // Signed inside the core with the key of the unlocked vault: no key reaches this layer.
  async function signKeyproof(
    message: VaultRequestOf<"vault:signKeyproofV1">,
    core: VaultWasm,
  ): Promise<Answer> {
    const key = requireHandle(UNLOCK_FIRST);
    if (!key.ok) return key;
    const nickname = field(message, "nickname");
    if (!nickname.ok) return nickname;
    const address = field(message, "address");
    if (!address.ok) return address;
    const text = field(message, "message");
    if (!text.ok) return text;
    const record = await readRecord();
    if (!record.ok) return record;
    if (record.value === null || handle === null) return err(UNLOCK_FIRST);
    return parsed(
      core.signKeyproofV1(
        JSON.stringify(record.value),
        handle,
        nickname.value,
        address.value,
        text.value,
      ),
      isKeyproofAnswer,
      invalidResponse("signKeyproofV1"),
    );
  }

  /** A transaction file operation on public data: no key, no record. */
  function txFileOperation(
    message: VaultRequest,
    run: (base64Jam: string) => Result<string>,
    read: (answer: string) => Answer,
  ): Answer {
    return andThen(andThen(field(message, "base64Jam"), run), read);
  }

  /** A signing operation with a wallet's key, run inside the core; the record is not changed. */
  async function keyOperation<T>(
    message: VaultRequest,
    name: string,
    valid: Guard<T>,
    run: (record: string, key: number, nickname: string) => Result<string>,
  ): Promise<Answer> {
    const key = requireHandle();
    if (!key.ok) return key;
    const record = await requireRecord();
    if (!record.ok) return record;
    return parsed(
      byNickname(message, run)(JSON.stringify(record.value), key.value),
      valid,
      invalidResponse(name),
    );
  }

  function payment(
    message: VaultRequest,
    core: VaultWasm,
    withOptions: boolean,
  ): Promise<Answer> {
    const m = message as Record<string, unknown>;
    const name = withOptions ? "createAndSignTxWithOptions" : "createAndSignTx";
    const lists = Array.isArray(m.notes) && Array.isArray(m.recipients);
    const notes = JSON.stringify(m.notes);
    const recipients = JSON.stringify(m.recipients);
    const height = typeof m.chainHeight === "number" ? m.chainHeight : null;
    return keyOperation(message, name, isSignedTx, (record, key, nickname) => {
      if (!lists) return err("notes and recipients are required");
      return withOptions
        ? core.createAndSignTxWithOptions(
            record,
            key,
            nickname,
            notes,
            recipients,
            m.privateOutputs === true,
            height,
          )
        : core.createAndSignTx(record, key, nickname, notes, recipients);
    });
  }

  /** Send all needs no key: it plans a sweep of public notes to one address. */
  function sendAllAmount(message: VaultRequest, core: VaultWasm): Answer {
    const m = message as Record<string, unknown>;
    if (!Array.isArray(m.notes)) return err("notes must be an array");
    const height = typeof m.chainHeight === "number" ? m.chainHeight : null;
    const amount = andThen(field(message, "address"), (address) =>
      andThen(field(message, "recipient"), (recipient) =>
        core.maxSendAmount(
          address,
          JSON.stringify(m.notes),
          recipient,
          m.privateOutputs === true,
          height,
        ),
      ),
    );
    if (!amount.ok) return amount;
    return /^\d+$/.test(amount.value)
      ? ok({ amount: amount.value })
      : err(invalidResponse("maxSendAmount"));
  }

  function signFile(
    message: VaultRequest,
    core: VaultWasm,
    selected: boolean,
  ): Promise<Answer> {
    const m = message as Record<string, unknown>;
    const jam = field(message, "base64Jam");
    if (!jam.ok) return Promise.resolve(jam);
    const spends = Array.isArray(m.selectedSpends)
      ? m.selectedSpends.filter((s): s is string => typeof s === "string")
      : [];
    const name = selected ? "signTxJamSelected" : "signTxJam";
    return keyOperation(
      message,
      name,
      isSigningResult,
      (record, key, nickname) =>
        selected
          ? core.signTxJamSelected(record, key, nickname, jam.value, spends)
          : core.signTxJam(record, key, nickname, jam.value),
    );
  }

  // Answered from the stored record alone. The first screen asks for the status, so it must not
  // wait for the core to be fetched and compiled.
  async function status(): Promise<Answer> {
    const record = await readRecord();
    if (!record.ok) return record;
    return ok({ exists: record.value !== null, unlocked: handle !== null });
  }

  // The new record replaces the old in the wallet file's one atomic write: until it lands the
  // old password opens the vault, afterwards only the new one. The handle stays the same.
  async function changePassword(
    message: VaultRequest,
    core: VaultWasm,
  ): Promise<Answer> {
    const oldPassword = field(message, "oldPassword");
    if (!oldPassword.ok) return oldPassword;
    const newPassword = field(message, "newPassword");
    if (!newPassword.ok) return newPassword;
    const payload = await recordOperation(
      "changePassword",
      isRecordPayload,
      (record, key) =>
        core.changePassword(oldPassword.value, newPassword.value, record, key),
    );
    return payload.ok ? DONE : payload;
  }

  async function showLogs(): Promise<Answer> {
    const record = await requireRecord();
    return record.ok ? ok({ logs: record.value.log ?? [] }) : record;
  }

  async function dispatch(
    message: VaultRequest,
    core: VaultWasm,
  ): Promise<Answer> {
    switch (message.type) {
      case "vault:status":
        return status();
      case "vault:newVault":
        return newVault(message, core);
      case "vault:unlock":
        return unlock(message, core);
      case "vault:lock":
        return lock(core);
      case "vault:wipe":
        return wipe(core);
      case "vault:checkPassword": {
        const password = field(message, "password");
        if (!password.ok) return password;
        return walletOperation(
          "checkPassword",
          isCheckPayload,
          "matches",
          (record, key) => core.checkPassword(password.value, record, key),
        );
      }
      case "vault:changePassword":
        return changePassword(message, core);
      case "vault:showLogs":
        return showLogs();
      case "vault:generateKey": {
        const mnemonic = parsed(
          core.generateKey(),
          isMnemonic,
          invalidResponse("generateKey"),
        );
        return mnemonic.ok ? ok({ mnemonic: mnemonic.value }) : mnemonic;
      }
      case "vault:validateKey": {
        const address = andThen(field(message, "key"), (key) =>
          core.validateWalletKey(key),
        );
        return address.ok ? ok({ address: address.value }) : address;
      }
      case "vault:importWallet":
        return walletOperation(
          "importWallet",
          isSummaryPayload,
          "wallet",
          (record, key) =>
            andThen(field(message, "nickname"), (nickname) =>
              andThen(field(message, "key"), (secret) =>
                core.importWallet(record, key, nickname, secret),
              ),
            ),
        );
      case "vault:renameWallet":
        return walletOperation(
          "renameWallet",
          isSummaryPayload,
          "wallet",
          (record, key) =>
            andThen(field(message, "oldNickname"), (from) =>
              andThen(field(message, "newNickname"), (to) =>
                core.renameWallet(record, key, from, to),
              ),
            ),
        );
      case "vault:deleteWallet":
        return walletOperation(
          "deleteWallet",
          isDeletePayload,
          "deleted",
          byNickname(message, (...args) => core.deleteWallet(...args)),
        );
      case "vault:getPubkey":
        return walletOperation(
          "getPubkey",
          isSummaryPayload,
          "wallet",
          byNickname(message, (...args) => core.getPubkey(...args)),
        );
      case "vault:getWallets":
        return walletOperation(
          "getWallets",
          isWalletsPayload,
          "wallets",
          (record, key) => core.getWallets(record, key),
        );
      case "vault:exportWallet":
        return walletOperation(
          "exportWallet",
          isExportPayload,
          "wallet",
          byNickname(message, (...args) => core.exportWallet(...args)),
        );
      case "vault:sealSecret":
        return secretOperation(message, "value", (key, context, value) =>
          core.sealSecret(key, context, value),
        );
      case "vault:openSecret":
        return secretOperation(message, "envelope", (key, context, envelope) =>
          core.openSecret(key, context, envelope),
        );
      case "vault:signKeyproofV1":
        return signKeyproof(message, core);
      case "vault:toRawTxJam":
        return txFileOperation(
          message,
          (jam) => core.toRawTxJam(jam),
          jamAnswer("toRawTxJam"),
        );
      case "vault:toWalletTxJam":
        return txFileOperation(
          message,
          (jam) => core.toWalletTxJam(jam),
          jamAnswer("toWalletTxJam"),
        );
      case "vault:inspectTxJam":
        return txFileOperation(
          message,
          (jam) => core.inspectTxJam(jam),
          (text) =>
            parsed(ok(text), isInspection, invalidResponse("inspectTxJam")),
        );
      case "vault:createAndSignTx":
        return payment(message, core, false);
      case "vault:createAndSignTxWithOptions":
        return payment(message, core, true);
      case "vault:signTxJam":
        return signFile(message, core, false);
      case "vault:signTxJamSelected":
        return signFile(message, core, true);
      case "vault:maxSendAmount":
        return sendAllAmount(message, core);
      case "vault:getMinNetworkFee": {
        const fee = core.getMinNetworkFee();
        return fee.ok ? ok({ fee: fee.value }) : fee;
      }
    }
  }

  async function run(message: unknown): Promise<VaultReply> {
    let answer: Answer;
    try {
      if (!isVaultRequest(message)) answer = err("Unknown vault message type");
      else if (message.type === "vault:status") answer = await status();
      else if (message.type === "vault:showLogs") answer = await showLogs();
      else answer = await dispatch(message, await loadCore());
    } catch (error) {
      answer = err(messageOf(error));
    }
    if (!answer.ok) {
      console.error(`${LOG} Error:`, answer.error);
      return { success: false, error: answer.error };
    }
    return answer.value === NO_DATA
      ? { success: true }
      : ({ success: true, data: answer.value } as VaultReply);
  }

  return {
    handleVaultMessage<M extends VaultRequest>(message: M) {
      const turn = queueTail.then(() => run(message));
      queueTail = turn;
      return turn as Promise<VaultReply<M["type"]>>;
    },
  };
}
