// The running app's address book: the account through the signed-in version-1 client, the
// device list in the web view's local storage.
import { AddressBook } from "./addressBook.svelte";
import { chainData } from "./chainData.svelte";

let shared: AddressBook | null = null;

export function addressBook(): AddressBook {
  shared ??= new AddressBook({
    rpc: () => chainData.services.access.rpc("v1"),
    local: localStorage,
  });
  return shared;
}
