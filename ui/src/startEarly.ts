// Imported first by the entry module, so that this runs before the rest of the interface is
// evaluated: the two reads the first screen waits for (the vault's record, for its status, and
// the wallet record) are on their way to the host while it is.
import { readAhead } from "./desktop/storedReads";
import { WALLET_STATE_KEY } from "./lib/persisted";
import { VAULT_STORAGE_KEY } from "./vault/shapes";

readAhead(VAULT_STORAGE_KEY);
readAhead(WALLET_STATE_KEY);
