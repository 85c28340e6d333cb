// Handing the address to another program: the system's share sheet where the web view has one,
// else the clipboard. Closing the share sheet is the user's choice and copies nothing.

export interface ShareTarget {
  share?: (data: { title: string; text: string }) => Promise<void>;
  clipboard: { writeText(text: string): Promise<void> };
}

export type ShareOutcome = "shared" | "copied" | "dismissed";

export const SHARE_TITLE = "My Nockchain Address";

export async function shareOrCopy(
  address: string,
  target: ShareTarget = navigator,
): Promise<ShareOutcome> {
  if (typeof target.share === "function") {
    try {
      await target.share({ title: SHARE_TITLE, text: address });
      return "shared";
    } catch (error) {
      if (error instanceof DOMException && error.name === "AbortError")
        return "dismissed";
      // A share sheet that cannot take the text leaves the clipboard, which always can.
      console.warn("[Receive] share failed, copying instead:", error);
    }
  }
  await target.clipboard.writeText(address);
  return "copied";
}
