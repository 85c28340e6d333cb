// The provider's API key and the rule for when it may still be used.
export interface ApiCredential {
  key: string;
  id: string;
  expiresAt: string;
}

/** A key is not used in its last minute, so it cannot expire between check and answer. */
export const EXPIRY_MARGIN_MS = 60_000;
export const MAX_KEY_LIFETIME_MS = 720 * 3_600_000;

const API_KEY_PREFIX = /^[a-z]{2}_/;

export function isUsableCredential(
  value: unknown,
  now: number,
): value is ApiCredential {
  if (typeof value !== "object" || value === null) return false;
  const { key, id, expiresAt } = value as Record<string, unknown>;
  if (typeof key !== "string" || typeof id !== "string") return false;
  if (typeof expiresAt !== "string" || !API_KEY_PREFIX.test(key)) return false;
  const expiry = Date.parse(expiresAt);
  return Number.isFinite(expiry) && expiry > now + EXPIRY_MARGIN_MS;
}
