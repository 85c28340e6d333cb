// The provider's read operations: which client serves each, what is asked, and the checks
// applied to the answer. Each answers a Result carrying the provider's or the transport's text.
import { err, ok, type Result } from "../core/result";
import type { RpcParams, RpcVersion } from "./rpc";
import { settle } from "./settle";

/** What the reads need of a JSON-RPC client (`NockchainRPC` in the app). */
export interface RpcClient {
  readonly version: RpcVersion;
  request<T = unknown>(method: string, params?: RpcParams): Promise<T>;
}

/** A provider note record; the fields the wallet relies on are read where they are used. */
export type ProviderNote = Record<string, unknown>;

export interface RawHistory {
  transactions: unknown[];
  ownedFirstNames: string[];
}

/** What every view of one transaction carries: the provider's record, history, the lists. */
export interface TransactionSummary {
  txId: string;
  from?: string;
  to?: string;
  amount: number;
  fee: number;
  timestamp: number;
  blockHeight?: number | null;
  notes?: string;
}

export interface ProviderTransaction extends TransactionSummary {
  status: string;
  confirmations: number;
  [field: string]: unknown;
}

export interface SubmissionStatus {
  status?: string;
  tracked?: boolean;
  checkFailed?: boolean;
  [field: string]: unknown;
}

export interface BlockchainMetrics {
  blockHeight: number;
  totalTransactions: number;
  totalAddresses: number;
  networkHashrate: number;
  difficulty: number;
  lastBlockTime: number;
}

export const INVALID_BALANCE = "Invalid balance response";
export const INVALID_TIP = "Invalid chain tip";
export const INVALID_MEMPOOL = "Invalid mempool response";
const NOT_IN_MEMPOOL = "Transaction not found in mempool";

type Answer = Record<string, unknown> | null | undefined;

const v0Only = (name: string) =>
  `${name} is only supported by RPC v0. Use rpc.request() directly for RPC v1 endpoints.`;
const NOTES_NEED_V1 =
  "getNotesByAddress requires RPC v1. Use getRPCClientV1().";

function onV0(client: RpcClient, name: string): Result<void> {
  return client.version === "v0" ? ok(undefined) : err(v0Only(name));
}

export function isSafeCount(value: unknown): value is number {
  return Number.isSafeInteger(value) && (value as number) >= 0;
}

const numberOr = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;
const textOf = (value: unknown) =>
  typeof value === "string" ? value : undefined;

async function ask<T>(
  client: RpcClient,
  method: string,
  params: RpcParams,
  read: (answer: Answer) => Result<T>,
): Promise<Result<T>> {
  const answer = await settle(() => client.request<Answer>(method, params));
  return answer.ok ? read(answer.value) : answer;
}

export async function getBalance(
  client: RpcClient,
  address: string,
): Promise<Result<number>> {
  const gate = onV0(client, "getBalance");
  if (!gate.ok) return gate;
  return ask(client, "getNotes", { address }, (answer) =>
    isSafeCount(answer?.nicks) ? ok(answer.nicks) : err(INVALID_BALANCE),
  );
}

export async function getNotes(
  client: RpcClient,
  address: string,
): Promise<Result<ProviderNote[]>> {
  const gate = onV0(client, "getNotes");
  if (!gate.ok) return gate;
  return ask(client, "getNotes", { address }, (answer) =>
    ok(Array.isArray(answer?.notes) ? (answer.notes as ProviderNote[]) : []),
  );
}

export async function getNotesByAddress(
  client: RpcClient,
  address: string,
): Promise<Result<ProviderNote[]>> {
  if (client.version !== "v1") return err(NOTES_NEED_V1);
  const answer = await settle(() =>
    client.request<unknown>("getNotesByAddress", { address }),
  );
  if (!answer.ok) return answer;
  return ok(
    Array.isArray(answer.value) ? (answer.value as ProviderNote[]) : [],
  );
}

export async function getTipHeight(client: RpcClient): Promise<Result<number>> {
  return ask(client, "getTip", { includeTransactions: false }, (answer) =>
    isSafeCount(answer?.height) ? ok(answer.height) : err(INVALID_TIP),
  );
}

export async function getRawHistory(
  client: RpcClient,
  address: string,
  options: Record<string, unknown> = {},
): Promise<Result<RawHistory>> {
  const gate = onV0(client, "getTransactions");
  if (!gate.ok) return gate;
  return ask(
    client,
    "getTransactionsByAddress",
    { address, ...options },
    (answer) =>
      ok({
        transactions: Array.isArray(answer?.transactions)
          ? answer.transactions
          : [],
        ownedFirstNames: Array.isArray(answer?.ownedFirstNames)
          ? answer.ownedFirstNames.filter((n) => typeof n === "string")
          : [],
      }),
  );
}

export async function getTransaction(
  client: RpcClient,
  txId: string,
  now: () => number = Date.now,
): Promise<Result<ProviderTransaction>> {
  const gate = onV0(client, "getTransaction");
  if (!gate.ok) return gate;
  return ask(client, "getTransactionById", { id: txId }, (raw) => {
    const answer = raw ?? {};
    return ok({
      ...answer,
      txId: textOf(answer.txId) ?? txId,
      from: textOf(answer.from) ?? textOf(answer.sender),
      to: textOf(answer.to) ?? textOf(answer.recipient),
      amount: numberOr(answer.amount, 0),
      fee: numberOr(answer.fee, 0),
      timestamp: numberOr(answer.timestamp, Math.floor(now() / 1000)),
      status: textOf(answer.status) ?? "pending",
      blockHeight: isSafeCount(answer.blockHeight) ? answer.blockHeight : null,
      confirmations: numberOr(answer.confirmations, 0),
      notes: textOf(answer.notes) ?? textOf(answer.memo),
    });
  });
}

export async function getTransactionSubmission(
  client: RpcClient,
  txId: string,
): Promise<Result<SubmissionStatus>> {
  return ask(client, "getTransactionSubmission", { txId }, (answer) =>
    ok({ ...(answer ?? {}) }),
  );
}

export async function isTransactionInMempool(
  client: RpcClient,
  txId: string,
): Promise<Result<boolean>> {
  const answer = await settle(() =>
    client.request<Answer>("getMempoolTransactionByTxid", {
      transactionId: txId,
    }),
  );
  if (!answer.ok) return answer.error === NOT_IN_MEMPOOL ? ok(false) : answer;
  const transaction = answer.value?.transaction as Answer;
  return transaction?.id === txId ? ok(true) : err(INVALID_MEMPOOL);
}

export async function getBlockchainMetrics(
  client: RpcClient,
  now: () => number = Date.now,
): Promise<Result<BlockchainMetrics>> {
  const gate = onV0(client, "getBlockchainMetrics");
  if (!gate.ok) return gate;
  return ask(client, "getBlockchainMetrics", [], (raw) => {
    const answer = raw ?? {};
    return ok({
      blockHeight: numberOr(answer.blockHeight, 0),
      totalTransactions: numberOr(answer.totalTransactions, 0),
      totalAddresses: numberOr(answer.totalAddresses, 0),
      networkHashrate: numberOr(answer.networkHashrate, 0),
      difficulty: numberOr(answer.difficulty, 0),
      lastBlockTime: numberOr(answer.lastBlockTime, now()),
    });
  });
}

export async function getBlockByHeight(
  client: RpcClient,
  height: number,
): Promise<Result<unknown>> {
  const gate = onV0(client, "getBlockByHeight");
  if (!gate.ok) return gate;
  return settle(() => client.request<unknown>("getBlockByHeight", { height }));
}

/** Whether the provider answers at all: never a failure, only true or false. */
export async function ping(client: RpcClient): Promise<boolean> {
  if (client.version === "v1") {
    const answer = await settle(() =>
      client.request<unknown>("getTip", { includeTransactions: false }),
    );
    return answer.ok && Boolean(answer.value);
  }
  const metrics = await getBlockchainMetrics(client);
  return metrics.ok && metrics.value.blockHeight > 0;
}
