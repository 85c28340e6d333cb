// The address book's state: the device list at once, then the merged list from the account.
// Every load carries a number and an older load's answer is dropped, so a slow reply never
// overwrites a newer list.
import { err, messageOf, ok, type Result } from "../core/result";
import type { RpcClient } from "../chain/reads";
import {
  EMPTY_ALIAS,
  LOCAL_CONTACTS_KEY,
  mergeContacts,
  parseAddressBook,
  parseLocalContacts,
  type Contact,
} from "./contacts";

export interface AddressBookDeps {
  /** The version-1 client of the signed-in account. */
  rpc(): RpcClient;
  local: Pick<Storage, "getItem" | "setItem">;
}

export class AddressBook {
  contacts = $state<Contact[]>([]);
  loading = $state(false);
  error = $state<string | null>(null);
  #generation = 0;

  constructor(private deps: AddressBookDeps) {}

  #local(): Contact[] {
    return parseLocalContacts(this.deps.local.getItem(LOCAL_CONTACTS_KEY));
  }

  /** Shows the device list, then replaces it with the merged list (or shows the failure). */
  async load(): Promise<void> {
    const generation = ++this.#generation;
    this.contacts = this.#local();
    this.loading = true;
    const account = await this.#call("getAddressBook", []);
    if (generation !== this.#generation) return;
    this.loading = false;
    const entries = account.ok ? parseAddressBook(account.value) : account;
    if (!entries.ok) {
      this.error = entries.error;
      return;
    }
    this.error = null;
    this.contacts = mergeContacts(entries.value, this.#local());
  }

  /** Saves the contact to the account and reloads; the failure text otherwise. */
  async add(name: string, address: string): Promise<Result<void>> {
    const alias = name.trim();
    const trimmed = address.trim();
    if (!alias || !trimmed) return err(EMPTY_ALIAS);
    const saved = await this.#call("saveAddressAlias", [
      { address: trimmed, alias },
    ]);
    if (!saved.ok) return saved;
    await this.load();
    return ok(undefined);
  }

  /** Deletes the account alias (when the contact has one) and every device copy of the address. */
  async remove(contact: Contact): Promise<Result<void>> {
    if (contact.source === "account" && typeof contact.id === "string") {
      const deleted = await this.#call("deleteAddressAlias", [
        { id: contact.id },
      ]);
      if (!deleted.ok) return deleted;
    }
    const kept = this.#local().filter((c) => c.address !== contact.address);
    this.deps.local.setItem(LOCAL_CONTACTS_KEY, JSON.stringify(kept));
    await this.load();
    return ok(undefined);
  }

  async #call(method: string, params: unknown[]): Promise<Result<unknown>> {
    try {
      return ok(await this.deps.rpc().request(method, params));
    } catch (error) {
      return err(messageOf(error));
    }
  }
}
