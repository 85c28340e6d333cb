// The app-updates store: the host's update status, the check and install actions, and the
// timers that keep the status fresh while the shell is mounted.
import { invoke } from "../desktop/invoke";

export interface UpdateStatus {
  phase: string;
  version: string | null;
  downloaded: number;
  total: number | null;
  error: string | null;
}

export const CHECK_FAILED = "Unable to check for updates. Try again later.";
export const LOCK_FAILED = "Unable to lock your wallet. Try again.";
/** Where a release that needs a new installer is downloaded by hand. */
export const PRODUCT_SITE = "https://quillory.io";
export const WEBSITE_FAILED = `Unable to open the web site. Open ${PRODUCT_SITE} in your browser to download the installer.`;
const POLL_MS = 1000;
const CHECK_EVERY_MS = 360 * 60 * 1000;

/** What the installer needs done before the program goes away: the vault locked, secrets gone. */
export interface InstallPreparation {
  /** Locks the vault, forgets half-finished onboarding keys and locks the wallet store. */
  lockEverything(): Promise<boolean>;
  firmwareInstalling(): boolean;
}

const EMPTY: UpdateStatus = {
  phase: "",
  version: null,
  downloaded: 0,
  total: null,
  error: null,
};

export class AppUpdatesStore {
  status = $state<UpdateStatus>({ ...EMPTY });
  installing = $state(false);
  installError = $state("");
  checkPending = $state(false);

  #statusOutstanding = false;
  #timers: Array<() => void> = [];

  constructor(private readonly preparation: InstallPreparation) {}

  get busy(): boolean {
    return (
      this.installing ||
      ["checking", "downloading", "installing"].includes(this.status.phase)
    );
  }

  /** Percentage of the download, or null while the size is not announced. */
  get percent(): number | null {
    const { downloaded, total } = this.status;
    if (!total) return null;
    return Math.min(100, Math.round((downloaded * 100) / total));
  }

  start(): void {
    this.stop();
    void this.check();
    const poll = setInterval(() => void this.#poll(), POLL_MS);
    const periodic = setInterval(() => void this.check(), CHECK_EVERY_MS);
    const online = () => void this.check();
    window.addEventListener("online", online);
    this.#timers = [
      () => clearInterval(poll),
      () => clearInterval(periodic),
      () => window.removeEventListener("online", online),
    ];
  }

  stop(): void {
    for (const remove of this.#timers) remove();
    this.#timers = [];
  }

  async check(): Promise<void> {
    if (this.checkPending || this.installing) return;
    this.checkPending = true;
    const checked = await invoke<UpdateStatus>("desktop_update_check");
    this.status = checked.ok
      ? checked.value
      : { ...EMPTY, phase: "error", error: CHECK_FAILED };
    this.checkPending = false;
  }

  async install(): Promise<void> {
    if (this.installing || this.preparation.firmwareInstalling()) return;
    this.installing = true;
    this.installError = "";
    if (!(await this.preparation.lockEverything())) {
      this.installing = false;
      this.installError = LOCK_FAILED;
      return;
    }
    const installed = await invoke("desktop_update_install");
    if (!installed.ok) {
      this.installing = false;
      this.installError = installed.error;
      await this.#refresh(false);
    }
  }

  async openWebsite(): Promise<void> {
    const opened = await invoke("plugin:opener|open_url", {
      url: PRODUCT_SITE,
    });
    if (!opened.ok) this.installError = WEBSITE_FAILED;
  }

  async #poll(): Promise<void> {
    if (!this.checkPending || this.#statusOutstanding) return;
    await this.#refresh(true);
  }

  async #refresh(whileChecking: boolean): Promise<void> {
    this.#statusOutstanding = true;
    const status = await invoke<UpdateStatus>("desktop_update_status");
    // A check that ended meanwhile has the newer word.
    if (!status.ok) console.error("[AppUpdates] status failed:", status.error);
    else if (!whileChecking || this.checkPending) this.status = status.value;
    this.#statusOutstanding = false;
  }
}
