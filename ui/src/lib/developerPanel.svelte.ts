// What the developer panel has typed and received. It outlives the panel's view (the panel stays
// over the lock screen), so everything that may hold a secret is forgotten on every lock.

export interface PanelEntry {
  label: string;
  time: string;
  answer: string;
}

export class DeveloperPanelState {
  results = $state<PanelEntry[]>([]);
  nickname = $state("");
  key = $state("");
  newNickname = $state("");
  password = $state("");
  generated = $state("");
  logs = $state<unknown[] | null>(null);
  notesAddress = $state("");
  sandboxAddress = $state("");
  sandboxRecipients = $state('[{"address": "", "amount": 65536}]');

  record(entry: PanelEntry): void {
    this.results = [entry, ...this.results].slice(0, 6);
  }

  /** Answers (an exported wallet holds its phrase), typed keys, the password, a generated key. */
  forgetSecrets(): void {
    this.results = [];
    this.key = "";
    this.password = "";
    this.generated = "";
    this.logs = null;
  }
}

export const developerPanel = new DeveloperPanelState();
