// The login signature over the real kit module: its refusals, and that every copy of the key
// is wiped whether signing succeeds or fails.
import { beforeAll, expect, test, vi } from "vitest";
import { loadNodeKit, loadNodeModule } from "../testing/node-modules";
import type { Wallet } from "../types";
import { base58Encode } from "./base58";
import type { ClientKit } from "./kit";
import { signKeyproof } from "./keyproof";

// The published key whose address is below.
const KEY_HEX =
  "41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b";
const ADDRESS = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

const hexBytes = (hex: string) =>
  Uint8Array.from(hex.match(/../g)!.map((pair) => parseInt(pair, 16)));

function wallet(privateKey: string): Wallet {
  return {
    publicKey: ADDRESS,
    privateKey,
    extendedPrivateKey: "zprv-secret",
    chainCode: Array(32).fill(0),
    parentFingerprint: [0, 0, 0, 0],
    seedphrase: Array(24).fill("word"),
  };
}

let kit: ClientKit;
beforeAll(async () => {
  kit = await loadNodeKit();
});

test.each([
  [
    "a key of 31 bytes",
    base58Encode(new Uint8Array(31).fill(7)),
    ADDRESS,
    "Invalid signing key",
  ],
  [
    "a zero key",
    base58Encode(new Uint8Array(32)),
    ADDRESS,
    "Invalid signing key",
  ],
  ["a key that is not base58", "0OIl", ADDRESS, "Invalid signing key"],
  [
    "another wallet's address",
    base58Encode(hexBytes(KEY_HEX)),
    "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV",
    "Signing address mismatch",
  ],
])(
  "refuses %s and still wipes the record's secrets",
  (_name, key, address, text) => {
    const record = wallet(key);
    expect(() => signKeyproof(kit, record, address, "hello")).toThrow(text);
    expect(record).toMatchObject({
      privateKey: "",
      extendedPrivateKey: "",
      seedphrase: null,
    });
  },
);

test("the key bytes and the key object are released after signing", () => {
  const made = vi.spyOn(kit, "privateKeyFromBytes");
  const record = wallet(base58Encode(hexBytes(KEY_HEX)));
  signKeyproof(kit, record, ADDRESS, "");
  const [bytes] = made.mock.calls[0]!;
  const key = made.mock.results[0]!.value as { valid(): boolean };
  expect(Array.from(bytes)).toEqual(Array(32).fill(0));
  expect(() => key.valid()).toThrow(); // deleted
  expect(record.privateKey).toBe("");
  made.mockRestore();
});

test("a signature does not verify for another message or under a changed limb", () => {
  const record = wallet(base58Encode(hexBytes(KEY_HEX)));
  const message = new TextEncoder().encode("sign in");
  const answer = signKeyproof(kit, record, ADDRESS, "sign in");
  const key = hexBytes("01" + "00".repeat(96)); // not a point on the curve
  expect(() => kit.verifyMessage(key, answer.signature, message)).toThrow(
    "Invalid public key",
  );
  const flipped = {
    ...answer.signature,
    sig:
      answer.signature.sig.slice(0, -1) +
      (answer.signature.sig.endsWith("0") ? "1" : "0"),
  };
  const point = kit.privateKeyFromBytes(hexBytes(KEY_HEX))!;
  try {
    const publicKey = point.publicKey();
    expect(base58Encode(publicKey)).toBe(answer.public_key);
    expect(kit.verifyMessage(publicKey, answer.signature, message)).toBe(true);
    expect(kit.verifyMessage(publicKey, flipped, message)).toBe(false);
    expect(
      kit.verifyMessage(
        publicKey,
        answer.signature,
        new TextEncoder().encode("sign out"),
      ),
    ).toBe(false);
  } finally {
    point.delete();
  }
});

test("the login signature verifies with the keys module's message verification", async () => {
  const keys = await loadNodeModule<{
    verify_message(
      key: string,
      chal: string,
      sig: string,
      message: Uint8Array,
    ): boolean;
  }>("quillory_keys_wasm");
  const message = "quillory.example sign-in 42";
  const bytes = new TextEncoder().encode(message);
  const answer = signKeyproof(
    kit,
    wallet(base58Encode(hexBytes(KEY_HEX))),
    ADDRESS,
    message,
  );
  const { chal, sig } = answer.signature;
  expect(keys.verify_message(answer.public_key, chal, sig, bytes)).toBe(true);
  expect(
    keys.verify_message(answer.public_key, chal, sig, bytes.subarray(1)),
  ).toBe(false);
});
