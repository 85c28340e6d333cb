// The receive screen's QR code: a standard QR code of the address, 200 px wide with a one-module
// margin, black on white whatever the theme, so that any camera reads it.
import QRCode from "qrcode";

export const QR_OPTIONS = {
  width: 200,
  margin: 1,
  color: { dark: "#000000ff", light: "#ffffffff" },
} as const;

/** The QR code of `text` as a PNG data URL. */
export function qrImage(text: string): Promise<string> {
  return QRCode.toDataURL(text, QR_OPTIONS);
}
