// Cached reads kept inside each wallet record (so they survive a restart), each with its own
// lifetime. An entry of another layout version is ignored rather than trusted.
export const CACHE_VERSION = 4;

export const CACHE_LIFETIME_MS = {
  balance: 30_000,
  notes: 60_000,
  transactions: 300_000,
} as const;

export type CacheKind = keyof typeof CACHE_LIFETIME_MS;

export interface CacheEntry<T> {
  data: T;
  metadata: { timestamp: number; expiresAt: number; version: number };
}

export type CachedData = Partial<Record<string, unknown>>;

export function cacheEntry<T>(
  kind: CacheKind,
  data: T,
  now: number,
): CacheEntry<T> {
  return {
    data,
    metadata: {
      timestamp: now,
      expiresAt: now + CACHE_LIFETIME_MS[kind],
      version: CACHE_VERSION,
    },
  };
}

function isEntry(value: unknown): value is CacheEntry<unknown> {
  if (typeof value !== "object" || value === null || !("data" in value))
    return false;
  const metadata = (value as { metadata?: unknown }).metadata;
  return typeof metadata === "object" && metadata !== null;
}

/** The entry's data when it is of this version and not yet expired. */
export function freshData(
  cached: CachedData | undefined,
  kind: CacheKind,
  now: number,
): { data: unknown } | null {
  const entry = cached?.[kind];
  if (!isEntry(entry)) return null;
  const { version, expiresAt } = entry.metadata;
  if (version !== CACHE_VERSION || typeof expiresAt !== "number") return null;
  return now < expiresAt ? { data: entry.data } : null;
}
