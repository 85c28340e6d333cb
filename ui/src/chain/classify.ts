// Raw history records of the provider, turned into the entries the screens show: who paid
// whom, how much, and whether this address received, sent, or moved funds to itself.
import type { RawHistory, TransactionSummary } from "./reads";

export type HistoryType = "received" | "sent" | "self";

export interface BridgeSummary {
  destination: string;
  [field: string]: unknown;
}

export interface HistoryEntry extends TransactionSummary {
  status: "confirmed";
  isCoinbase: boolean;
  type?: HistoryType | string;
  bridge?: BridgeSummary;
}

/** Recognises a deposit to the bridge among a sent record's outputs. */
export type BridgeDetector = (outputs: unknown[]) => BridgeSummary | null;

type Json = Record<string, unknown>;

const object = (value: unknown): Json =>
  typeof value === "object" && value !== null ? (value as Json) : {};
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const text = (value: unknown) =>
  typeof value === "string" && value ? value : undefined;
const count = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) ? value : 0;

const noteOf = (item: unknown) => object(object(item).note);

function firstName(note: Json): string | undefined {
  const name = object(note.name);
  return text(name.firstName) ?? text(name.first_name);
}

const lockKeys = (note: Json) => list(object(note.lock).pubkeys);
const dataLockKeys = (note: Json) =>
  list(object(object(note.noteData).lock).pubkeys);

function counterpartyLabel(note: Json): string | undefined {
  return (
    firstName(note) ?? text(lockKeys(note)[0]) ?? text(dataLockKeys(note)[0])
  );
}

class Walk {
  spentOurs = false;
  receivedOurs = false;
  receivedSum = 0;
  sentSum = 0;
  inputLabels = new Set<string>();
  outputLabels = new Set<string>();
  inputFirstNames: Set<string | undefined>;

  constructor(
    private address: string,
    private owned: Set<string>,
    readonly inputs: Json[],
    readonly outputs: Json[],
  ) {
    this.inputFirstNames = new Set(inputs.map(firstName));
    for (const note of inputs) {
      if (this.isOurs(note)) this.spentOurs = true;
      else this.#addLabel(this.inputLabels, note);
    }
    for (const note of outputs) {
      if (this.isOurs(note)) {
        this.receivedOurs = true;
        this.receivedSum += count(note.assets);
      } else {
        this.sentSum += count(note.assets);
        this.#addLabel(this.outputLabels, note);
      }
    }
  }

  isOurs(note: Json): boolean {
    const name = firstName(note);
    return (
      (name !== undefined && this.owned.has(name)) ||
      lockKeys(note).includes(this.address) ||
      dataLockKeys(note).includes(this.address)
    );
  }

  /** Outputs that do not come back to one of the spent notes' names. */
  newOutputs(): Json[] {
    return this.outputs.filter((note) => {
      const name = firstName(note);
      return name !== undefined && !this.inputFirstNames.has(name);
    });
  }

  #addLabel(labels: Set<string>, note: Json) {
    const label = counterpartyLabel(note);
    if (label) labels.add(label);
  }
}

const only = (labels: Set<string>) =>
  labels.size === 1 ? [...labels][0] : labels.size > 1 ? "Multiple" : undefined;

const sum = (notes: Json[]) => notes.reduce((t, n) => t + count(n.assets), 0);

function typeOf(
  walk: Walk,
  record: Json,
  m: string | undefined,
  address: string,
) {
  if (walk.spentOurs) return walk.sentSum > 0 ? "sent" : "self";
  if (walk.receivedOurs) return "received";
  const stated = text(record.type);
  if (stated !== "self") return stated;
  if (m !== undefined && m !== address)
    return walk.inputs.some((note) => lockKeys(note).includes(m))
      ? "received"
      : "sent";
  if (m === undefined && walk.newOutputs().length > 0) return "sent";
  return stated;
}

function ends(
  type: string | undefined,
  walk: Walk,
  m: string | undefined,
  address: string,
  isCoinbase: boolean,
): { from?: string; to?: string } {
  switch (type) {
    case "self":
      return { from: address, to: address };
    case "received":
      return {
        from: isCoinbase ? "Coinbase" : (m ?? only(walk.inputLabels)),
        to: address,
      };
    case "sent": {
      const fallback =
        m === undefined
          ? walk.newOutputs().map(counterpartyLabel)[0]
          : undefined;
      return { from: address, to: m ?? only(walk.outputLabels) ?? fallback };
    }
    default:
      return { from: m ?? address, to: address };
  }
}

function amountOf(
  type: string | undefined,
  walk: Walk,
  record: Json,
  ownedAny: boolean,
): number {
  const stated = count(record.amount);
  if (stated !== 0) return stated;
  if (ownedAny || walk.spentOurs || walk.receivedOurs) {
    if (type === "sent") return walk.sentSum;
    if (type === "received") return walk.receivedSum;
    return 0;
  }
  if (walk.outputs.length === 0) return 0;
  if (type === "sent") return sum(walk.newOutputs());
  if (type === "received")
    return Math.max(0, sum(walk.outputs) - count(record.fee));
  return sum(walk.outputs);
}

function classifyRecord(
  address: string,
  owned: Set<string>,
  raw: unknown,
  detectBridge: BridgeDetector,
): HistoryEntry {
  const record = object(raw);
  const outputItems = list(record.outputs);
  const walk = new Walk(
    address,
    owned,
    list(record.inputs).map(noteOf),
    outputItems.map(noteOf),
  );
  const isCoinbase = outputItems.some(
    (item) =>
      noteOf(item).isCoinbase === true ||
      object(object(item).outputSource).isCoinbase === true,
  );
  const m = text(list(record.counterparties)[0]);
  const type = typeOf(walk, record, m, address);
  const entry: HistoryEntry = {
    txId: text(record.txId) ?? "",
    ...ends(type, walk, m, address, isCoinbase),
    amount: amountOf(type, walk, record, owned.size > 0),
    fee: count(record.fee),
    timestamp: count(record.timestamp) * 1000,
    status: "confirmed",
    blockHeight:
      typeof record.blockHeight === "number" ? record.blockHeight : null,
    isCoinbase,
    type,
  };
  const notes = text(record.notes) ?? text(record.memo);
  if (notes) entry.notes = notes;
  if (type === "sent") {
    const bridge = detectBridge(outputItems);
    if (bridge) {
      entry.bridge = bridge;
      entry.to = bridge.destination;
    }
  }
  return entry;
}

/** Deposits to Base are recognised once the bridge reads its lock; until then none is. */
export const noBridge: BridgeDetector = () => null;

export function classifyHistory(
  address: string,
  answer: RawHistory,
  detectBridge: BridgeDetector = noBridge,
): HistoryEntry[] {
  const owned = new Set(answer.ownedFirstNames);
  return answer.transactions.map((record) =>
    classifyRecord(address, owned, record, detectBridge),
  );
}
