// Saving a file the page made (a recovery phrase, a transaction, an export). The host takes the
// web view's download, asks where to save it with the desktop's save dialog, writes it in one
// rename, readable by the user alone, and reports back with a "quillory-download" event naming
// the download's address: saved, cancelled or failed.
import { isDesktopHost } from "../desktop/invoke";

export const DOWNLOAD_EVENT = "quillory-download";

export type SaveOutcome = "saved" | "cancelled" | "failed";

export interface SaveReport {
  outcome: SaveOutcome;
  /** The failure's reason, for "failed". */
  error?: string;
}

interface HostReport extends SaveReport {
  url: string;
}

export const SAVE_MESSAGES: Record<SaveOutcome, string> = {
  saved: "Saved",
  cancelled: "Not saved",
  failed: "Unable to save the file",
};

export function saveFile(
  name: string,
  contents: BlobPart,
  type = "text/plain",
): Promise<SaveReport> {
  if (!isDesktopHost())
    return Promise.resolve({
      outcome: "failed",
      error: "Saving files needs the desktop app",
    });
  const url = URL.createObjectURL(new Blob([contents], { type }));
  return new Promise((resolve) => {
    const onReport = (event: Event) => {
      const report = (event as CustomEvent<HostReport>).detail;
      if (report?.url !== url) return;
      window.removeEventListener(DOWNLOAD_EVENT, onReport);
      URL.revokeObjectURL(url);
      resolve({ outcome: report.outcome, error: report.error });
    };
    window.addEventListener(DOWNLOAD_EVENT, onReport);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
  });
}
