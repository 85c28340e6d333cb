// Copying a secret: it leaves the clipboard after a minute, unless something else replaced it.

export const SECRET_CLIPBOARD_MS = 60_000;

export interface ClipboardLike {
  writeText(text: string): Promise<void>;
  readText(): Promise<string>;
}

export async function copySecret(
  text: string,
  clipboard: ClipboardLike = navigator.clipboard,
  later: (run: () => void, ms: number) => unknown = setTimeout,
): Promise<void> {
  await clipboard.writeText(text);
  later(() => {
    void clearIfHolding(clipboard, text);
  }, SECRET_CLIPBOARD_MS);
}

async function clearIfHolding(
  clipboard: ClipboardLike,
  text: string,
): Promise<void> {
  try {
    if ((await clipboard.readText()) === text) await clipboard.writeText("");
  } catch (error) {
    // Unreadable means unknown: another program's copy is never wiped on a guess.
    console.warn("[Clipboard] unable to check the copied phrase:", error);
  }
}
