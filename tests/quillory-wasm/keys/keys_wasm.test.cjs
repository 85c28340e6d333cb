// The key helpers of the secret core module under Node: `node --test tests/quillory-wasm/keys/` after
// building the wasm preset.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const { fails, value } = require("../common/envelope.cjs");

const dist = path.join(__dirname, "..", "..", "..", "build", "wasm-dist");
const modulePath = path.join(dist, "quillory_core_wasm.node.cjs");

const phrase =
  "route run sing warrior light swamp clog flower agent ugly wasp fresh tube snow motion salt " +
  "salon village raccoon chair demise neutral school confirm";
const point =
  "319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwfyJKQmGEguWk" +
  "oheGj3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX";
const helloSig =
  "0508a06051c6030477cfdaea0193a8db628020db3a48386083c87cfc00811f48ee768000a31d461bf87a9c6ec180" +
  "9fed8df30ef85a590bfa0001060c7b7780807bc419392013e02070c0b7833010066c7915870b7c7fd66727";

async function load() {
  const factory = require(modulePath);
  return factory({
    wasmBinary: fs.readFileSync(
      path.join(dist, "quillory_core_wasm.node.wasm"),
    ),
  });
}

test("keys module", async () => {
  const m = await load();
  const wallet = JSON.parse(value(m.walletFromKey(phrase)));
  assert.strictEqual(
    wallet.publicKey,
    "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt",
  );
  assert.strictEqual(wallet.seedphrase.length, 24);
  fails(
    m.walletFromKey("abandon"),
    /invalid seed phrase: mnemonic has an invalid word count: 1/,
  );
  assert.strictEqual(value(m.is_valid_pkh(wallet.publicKey)), true);
  assert.strictEqual(value(m.is_valid_pkh("1" + wallet.publicKey)), false);

  const sig = value(m.sig_file_to_hex(Buffer.from(helloSig, "hex")));
  const hello = new TextEncoder().encode("hello");
  assert.strictEqual(
    value(m.verify_message(point, sig.chal, sig.sig, hello)),
    true,
  );
  assert.strictEqual(
    value(
      m.verify_message(
        point,
        sig.chal,
        sig.sig,
        new TextEncoder().encode("hellO"),
      ),
    ),
    false,
  );

  const coil = value(m.zprv_to_coil(wallet.extendedPrivateKey));
  const shares = value(
    m.shamir_split_coil(coil, 2, 3, new Uint8Array(64).fill(7)),
  );
  assert.deepStrictEqual(
    Buffer.from(value(m.shamir_combine_shares([shares[2], shares[0]]))),
    Buffer.from(coil),
  );
  fails(m.shamir_combine_shares([shares[0]]), /combine failed: NotEnough/);
  assert.strictEqual(JSON.parse(value(m.generateKey())).length, 24);
});
