// The developer panel's provider tools: an address's notes from the version-1 client, and a
// payment signed by the vault from those notes and a recipients list typed as JSON. Nothing is
// submitted: the signed transaction is only shown.
import { err, messageOf, ok, type Result } from "../core/result";
import { getNotesByAddress, type ProviderNote } from "../chain/reads";
import { chainData } from "./chainData.svelte";
import { vaultClient } from "./vault";

export function notesOf(address: string): Promise<Result<ProviderNote[]>> {
  const trimmed = address.trim();
  if (!trimmed) return Promise.resolve(err("Enter an address"));
  return getNotesByAddress(chainData.services.access.rpc("v1"), trimmed);
}

/** The typed recipients: a JSON list of at least one entry. */
export function parseRecipients(text: string): Result<unknown[]> {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return err(`Recipients are not JSON: ${messageOf(error)}`);
  }
  return Array.isArray(value) && value.length > 0
    ? ok(value)
    : err("Recipients must be a JSON list with at least one entry");
}

export async function sandboxTransaction(
  nickname: string,
  address: string,
  recipientsText: string,
): Promise<Result<unknown>> {
  const recipients = parseRecipients(recipientsText);
  if (!recipients.ok) return recipients;
  const notes = await notesOf(address);
  if (!notes.ok) return notes;
  return vaultClient.createAndSignTx(
    nickname.trim(),
    notes.value,
    recipients.value,
  );
}
