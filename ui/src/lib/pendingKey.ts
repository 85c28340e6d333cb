// The key an onboarding flow is creating or importing, parked in memory until the vault holds it.

export interface PendingKey {
  kind: "mnemonic" | "extended";
  key: string;
  address: string;
  name: string;
}

let pending: PendingKey | null = null;

export function setPendingWallet(next: PendingKey): void {
  clearPendingWallet();
  pending = { ...next };
}

export function getPendingWallet(): PendingKey | null {
  return pending;
}

export function clearPendingWallet(): void {
  // Strings cannot be overwritten in place; dropping every reference is what is in our power.
  if (pending) pending.key = "";
  pending = null;
}
