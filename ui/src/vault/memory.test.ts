// Secrets stay out of the secret core's memory once their call is over: after a vault is made,
// a new phrase imported, the vault locked, unlocked, used to sign a Keyproof login and locked
// again, the core's whole linear memory (heap, stack and data alike) holds neither the
// password, nor the phrase, nor the zprv, nor the private key in any of its forms.
import { beforeAll, expect, test, vi } from "vitest";
import type { CoreModule } from "../wasm/core";
import { createVaultEngine } from "./engine";
import { MemoryWalletFile } from "./testing/memory-storage";
import { loadNodeCore } from "./testing/node-modules";
import { unwrap } from "../core/result";

const PASSWORD = "Zebra-lantern 4417 !";
const B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

function base58Bytes(text: string): Uint8Array {
  let value = 0n;
  for (const char of text) value = value * 58n + BigInt(B58.indexOf(char));
  const bytes: number[] = [];
  for (; value > 0n; value >>= 8n) bytes.unshift(Number(value & 0xffn));
  return Uint8Array.from(bytes);
}

const utf8 = (text: string) => new TextEncoder().encode(text);

// Whether the memory holds the secret, or any 16-byte piece of it (so any copy of 31 bytes).
function holds(memory: Buffer, secret: Uint8Array): boolean {
  const whole = Buffer.from(secret);
  const pieces = [whole];
  for (let at = 0; at + 16 <= whole.length; at += 16)
    pieces.push(whole.subarray(at, at + 16));
  return pieces.some((piece) => memory.includes(piece));
}

let core: CoreModule & { HEAPU8: Uint8Array };
beforeAll(async () => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  core = (await loadNodeCore()) as typeof core;
});

test("no password, phrase, zprv or private key is left in the core's memory", async () => {
  const engine = createVaultEngine({
    storage: new MemoryWalletFile(),
    loadCore: async () => core,
    coreLocation: "test",
  });
  const send = async (type: string, fields: Record<string, unknown> = {}) => {
    const reply = await engine.handleVaultMessage({
      type: `vault:${type}`,
      ...fields,
    } as never);
    expect(reply).toMatchObject({ success: true });
    return (reply as { data?: unknown }).data as Record<string, unknown>;
  };

  await send("newVault", { password: PASSWORD });
  const words = (await send("generateKey")).mnemonic as string[];
  const phrase = words.join(" ");
  await send("importWallet", { nickname: "Main", key: phrase });
  await send("lock");
  await send("unlock", { password: PASSWORD });
  // The key record, made by a second instance whose memory is not the one scanned.
  const wallet = JSON.parse(
    unwrap((await loadNodeCore()).walletFromKey(phrase)),
  ) as {
    publicKey: string;
    privateKey: string;
    extendedPrivateKey: string;
  };
  const signed = await send("signKeyproofV1", {
    nickname: "Main",
    address: wallet.publicKey,
    message: "Kestrelite Keyproof authentication",
  });
  expect(typeof signed.public_key).toBe("string");
  await send("lock");

  const key = base58Bytes(wallet.privateKey);
  expect(key.length).toBe(32);
  const needles: [string, Uint8Array][] = [
    ["password", utf8(PASSWORD)],
    ["phrase", utf8(phrase)],
    [
      "phrase as a word list",
      utf8(JSON.stringify(words.slice(0, 4)).slice(1, -1)),
    ],
    ["zprv", utf8(wallet.extendedPrivateKey)],
    ["private key text", utf8(wallet.privateKey)],
    ["private key bytes", key],
    ["private key scalar words", key.slice().reverse()],
  ];
  const memory = Buffer.from(core.HEAPU8.buffer);
  expect(memory.length).toBeGreaterThan(128 * 1024 * 1024); // Argon2 ran in this heap
  const found = needles
    .filter(([, needle]) => holds(memory, needle))
    .map(([name]) => name);
  expect(found).toEqual([]);
});
