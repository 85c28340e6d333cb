// The client kit's lock and noun operations, over the chain core in WebAssembly: the "pkh"
// primitive of a set of addresses, its one-primitive spend condition, the root of the lock made
// of that condition and the first name of notes under it, the notes a raw transaction creates,
// and nouns to and from their jam as nested pairs. The core reads and checks every input, so its
// messages reach the caller as they stand.
import { andThen, err, ok, type Result } from "../core/result";

/** An atom is "0x"-prefixed hexadecimal; a cell the pair [head, tail]. */
export type NestedNoun = string | readonly [NestedNoun, NestedNoun];

export interface PkhPrimitive {
  pkh: { m: number; h: string[] };
}
/** Primitives as the provider's JSON writes them ({"pkh"}, {"tim"}, {"hax"}, {"brn"}). */
export type SpendCondition = readonly Record<string, unknown>[];

/** A note a transaction creates, named as the chain names it. */
export interface TxOutput {
  name: { first: string; last: string };
  /** In nicks; exact beyond 2^53. */
  assets: bigint;
  /** Merged note data as (key, noun) pairs, keys ascending as the chain orders them. */
  note_data: readonly (readonly [string, NestedNoun])[];
}

/** The chain module's exports the kit uses (libs/quillory-wasm/chain). */
export interface ChainKitModule {
  jam_nested(nested: string): Result<Uint8Array>;
  cue_nested(jam: Uint8Array): Result<string>;
  pkh_primitive(m: number, hashes: string[]): Result<string>;
  spend_condition(condition: string): Result<string>;
  lock_root(condition: string): Result<string>;
  first_name(condition: string): Result<string>;
  tx_outputs(rawTx: Uint8Array): Result<string>;
}

export interface ClientKit {
  pkhLock(m: number, addresses: readonly string[]): Result<PkhPrimitive>;
  spendConditionFromPkh(pkh: PkhPrimitive): Result<SpendCondition>;
  /** The root of the lock whose one spend condition this is. */
  lockHash(condition: SpendCondition): Result<string>;
  /** The first name of every note under that lock. */
  firstName(condition: SpendCondition): Result<string>;
  /** The output notes of a version-1 raw transaction (its jam). */
  outputs(rawTx: Uint8Array): Result<TxOutput[]>;
  jam(noun: NestedNoun): Result<Uint8Array>;
  cue(jam: Uint8Array): Result<NestedNoun>;
}

function parsed<T>(text: Result<string>): Result<T> {
  if (!text.ok) return text;
  try {
    return ok(JSON.parse(text.value) as T);
  } catch {
    return err("The chain core answered something unreadable");
  }
}

type WireOutput = Omit<TxOutput, "assets"> & { assets: string };

function outputsOf(wire: Result<WireOutput[]>): Result<TxOutput[]> {
  if (!wire.ok) return wire;
  return ok(wire.value.map((out) => ({ ...out, assets: BigInt(out.assets) })));
}

export function createClientKit(core: ChainKitModule): ClientKit {
  return {
    pkhLock: (m, addresses) =>
      parsed<PkhPrimitive>(core.pkh_primitive(m, [...addresses])),
    spendConditionFromPkh: (pkh) =>
      parsed<SpendCondition>(core.spend_condition(JSON.stringify([pkh]))),
    lockHash: (condition) => core.lock_root(JSON.stringify(condition)),
    firstName: (condition) => core.first_name(JSON.stringify(condition)),
    outputs: (rawTx) => outputsOf(parsed<WireOutput[]>(core.tx_outputs(rawTx))),
    jam: (noun) => core.jam_nested(JSON.stringify(noun)),
    cue: (jam) => parsed<NestedNoun>(core.cue_nested(jam)),
  };
}

/** The first name of notes that `m` of `addresses` may spend: what a payment locks its output to. */
export function pkhFirstName(
  kit: ClientKit,
  m: number,
  addresses: readonly string[],
): Result<string> {
  return andThen(
    andThen(kit.pkhLock(m, addresses), kit.spendConditionFromPkh),
    kit.firstName,
  );
}
