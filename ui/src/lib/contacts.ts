// Contacts: the account's aliases (kept by the provider, so they follow the account) merged with
// the older list kept on this device. Everything read from storage or the provider is checked
// field by field, so a damaged entry is dropped instead of breaking the screen.
import { err, ok, type Result } from "../core/result";

export interface Contact {
  /** The alias id for account contacts; device-only contacts may carry any id, or none. */
  id: string | number | null;
  name: string;
  address: string;
  avatar: string;
  /** Where it is kept: only an account contact has an alias to delete on the provider. */
  source: "account" | "device";
}

export interface AliasEntry {
  id: string;
  alias: string;
  address: string;
}

export const AVATAR = "👤";
export const LOCAL_CONTACTS_KEY = "addressBook";
export const INVALID_ADDRESS_BOOK = "Invalid address book response";
export const EMPTY_ALIAS = "Enter an address and nickname";
export const NAME_REQUIRED = "Please enter a contact name";
export const ADDRESS_REQUIRED = "Please enter a wallet address";
export const ADDRESS_MALFORMED =
  "Invalid Nockchain address. Must be a Base58-encoded address.";

const isText = (value: unknown): value is string => typeof value === "string";
const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The provider's answer to "getAddressBook": {entries: [{id, alias, address}]}. */
export function parseAddressBook(answer: unknown): Result<AliasEntry[]> {
  if (!isObject(answer) || !Array.isArray(answer.entries))
    return err(INVALID_ADDRESS_BOOK);
  const entries: AliasEntry[] = [];
  for (const entry of answer.entries) {
    if (!isObject(entry)) return err(INVALID_ADDRESS_BOOK);
    const { id, alias, address } = entry;
    if (!isText(alias) || !isText(address)) return err(INVALID_ADDRESS_BOOK);
    if (!isText(id) && typeof id !== "number") return err(INVALID_ADDRESS_BOOK);
    entries.push({ id: String(id), alias, address });
  }
  return ok(entries);
}

/** The device list as stored: unreadable text or entries without a name and address are left out. */
export function parseLocalContacts(text: string | null): Contact[] {
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    console.warn("[Contacts] The device's contact list is unreadable");
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry): Contact[] => {
    if (!isObject(entry) || !isText(entry.name) || !isText(entry.address))
      return [];
    const id =
      isText(entry.id) || typeof entry.id === "number" ? entry.id : null;
    return [
      {
        id,
        name: entry.name,
        address: entry.address,
        avatar: AVATAR,
        source: "device",
      },
    ];
  });
}

/** Account contacts first; a device contact only when its address is not among them. */
export function mergeContacts(
  account: readonly AliasEntry[],
  local: readonly Contact[],
): Contact[] {
  const merged: Contact[] = account.map((entry) => ({
    id: entry.id,
    name: entry.alias,
    address: entry.address,
    avatar: AVATAR,
    source: "account",
  }));
  const known = new Set(merged.map((contact) => contact.address));
  for (const contact of local) {
    if (known.has(contact.address)) continue;
    known.add(contact.address);
    merged.push(contact);
  }
  return merged;
}

export function matchesQuery(contact: Contact, query: string): boolean {
  const needle = query.toLowerCase();
  return (
    contact.name.toLowerCase().includes(needle) ||
    contact.address.toLowerCase().includes(needle)
  );
}

const BECH_LIKE = /^nc1[A-Za-z0-9]{30,}$/;
const BASE58 = /^[1-9A-HJ-NP-Za-km-z]{30,}$/;

export interface NewContact {
  name: string;
  address: string;
}

export type NewContactField = "name" | "address";

/** The add form's checks, in order; the value is the contact to save (address trimmed). */
export function checkNewContact(
  name: string,
  address: string,
): Result<NewContact, { field: NewContactField; message: string }> {
  if (!name.trim()) return err({ field: "name", message: NAME_REQUIRED });
  const trimmed = address.trim();
  if (!trimmed) return err({ field: "address", message: ADDRESS_REQUIRED });
  if (!BECH_LIKE.test(trimmed) && !BASE58.test(trimmed))
    return err({ field: "address", message: ADDRESS_MALFORMED });
  return ok({ name, address: trimmed });
}

/** What the send screen hands over when it opens the address book. */
export interface SendHandover {
  returnTo?: unknown;
  recipientIndex?: unknown;
  recipients?: unknown;
  scrollPosition?: unknown;
}

export const openedFromSend = (data: SendHandover) => data.returnTo === "send";

/**
 * The route data that takes a chosen address to the send screen: the remembered row, rows and
 * scroll position when the send screen opened the book, else the first row of a new form.
 */
export function sendWithAddress(
  data: SendHandover,
  address: string,
): Record<string, unknown> {
  const rows = openedFromSend(data)
    ? {
        recipientIndex: data.recipientIndex,
        recipients: data.recipients,
        scrollPosition: data.scrollPosition,
      }
    : { recipientIndex: 0 };
  return { fromAddressBook: true, address, ...rows };
}

/** Back to the send screen with its rows as they were, nothing chosen. */
export const sendUnchanged = (data: SendHandover): Record<string, unknown> => ({
  recipients: data.recipients,
  scrollPosition: data.scrollPosition,
});
