/*
 * Builds a Wallet record from either a zprv extended private key string or a 24-word seed phrase,
 * and renders it as JSON inside a SecretString. Wallet::from_key trims the text and picks the path
 * by the "zprv" prefix. Both paths fill the shared fields through record_of, then add what only
 * they know: the extended private key text and, for a phrase, the individual words. generate_key
 * makes a new mnemonic from 32 random bytes, and validate_wallet_key reduces a key text to its
 * address.
 */
#include "quillory/keys/wallet.hpp"

#include "quillory/base58.hpp"
#include "quillory/chain/cheetah/address.hpp"
#include "quillory/keys/extended_key.hpp"
#include "quillory/random.hpp"

namespace quillory::keys {

namespace {

// Fills every field but the phrase and the extended private key from an extended key.
Result<Wallet> record_of(const ExtendedKey& key) {
  // key.private_key is dereferenced, so the key must hold one; from_extended_private_key checks
  // this before calling.
  Wallet wallet;
  // public_key holds the address text derived from the key's public key, not the point itself.
  wallet.public_key = chain::cheetah::address_text(key.public_key);
  wallet.extended_public_key = key.to_zpub_string();
  wallet.private_key = SecretString(base58_encode(key.private_key->view()));
  wallet.chain_code = key.chain_code;
  wallet.depth = key.depth;
  wallet.index = key.index;
  wallet.parent_fingerprint = key.parent_fingerprint;
  wallet.version = key.protocol_version;
  return wallet;
}

Result<Wallet> from_extended_private_key(std::string_view text) {
  auto key = ExtendedKey::from_extended_key_string(text);
  if (!key.ok()) return fail("invalid extended private key: " + key.message());
  if (!key->private_key) return fail("no private key");
  auto wallet = record_of(*key);
  if (!wallet.ok()) return wallet;
  // The text is kept as given (already trimmed by from_key), not re-encoded from the parsed key.
  wallet->extended_private_key = SecretString(std::string(text));
  return wallet;
}

Result<Wallet> from_phrase(std::string_view text) {
  auto mnemonic = parse_mnemonic(text);
  if (!mnemonic.ok()) return fail("invalid seed phrase: " + mnemonic.message());
  // Phrases of any other length that parse are still refused here.
  if (mnemonic->word_count != 24) {
    return fail("expected 24 mnemonic words, received " + std::to_string(mnemonic->word_count));
  }
  SecretBytes seed = mnemonic_to_seed(*mnemonic);
  auto key = ExtendedKey::from_seed(seed.view(), 1);
  if (!key.ok()) return fail("failed to derive extended key from seed phrase: " + key.message());
  auto wallet = record_of(*key);
  if (!wallet.ok()) return wallet;
  auto zprv = key->to_zprv_string();
  if (!zprv.ok()) return fail("failed to encode extended private key: " + zprv.message());
  wallet->extended_private_key = SecretString(std::move(*zprv));
  std::vector<SecretString> words;
  const std::string& sentence = mnemonic->sentence.str();
  // Splits on single spaces: "ab cd" yields "ab" (start 0, end 2), then "cd" (start 3, end 5), and
  // start = 6 ends the loop.
  for (std::size_t start = 0; start <= sentence.size();) {
    std::size_t end = sentence.find(' ', start);
    if (end == std::string::npos) end = sentence.size();
    // Each word is written straight into its SecretString's storage, with no intermediate
    // std::string.
    words.emplace_back().mutable_str().assign(sentence, start, end - start);
    start = end + 1;
  }
  wallet->seedphrase = std::move(words);
  return wallet;
}

void append_json_string(std::string& out, std::string_view text) {
  // Every text in the record is base58 or a list word: nothing needs escaping.
  out.push_back('"');
  out.append(text);
  out.push_back('"');
}

template <class Bytes>
void append_byte_array(std::string& out, const Bytes& bytes) {
  out.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(',');
    // bytes[i] is promoted to an integer, so each byte prints as a decimal number: {1, 255} gives
    // [1,255].
    out.append(std::to_string(bytes[i]));
  }
  out.push_back(']');
}

template <class T, class Write>
void append_optional(std::string& out, const std::optional<T>& value, Write write) {
  if (value) {
    write(*value);
  } else {
    out.append("null");
  }
}

}  // namespace

Wallet::~Wallet() {
  // chain_code is wiped by hand on destruction.
  if (chain_code) secure_zero(chain_code->data(), chain_code->size());
}

Result<Wallet> Wallet::from_key(std::string_view text) {
  std::string_view trimmed = trim_space(text);
  // Only text starting with "zprv" is parsed as an extended key; anything else goes to the phrase
  // parser and reports that parser's errors.
  if (trimmed.size() >= 4 && trimmed.substr(0, 4) == "zprv") {
    return from_extended_private_key(trimmed);
  }
  return from_phrase(trimmed);
}

SecretString Wallet::to_json() const {
  SecretString json;
  std::string& out = json.mutable_str();
  out.reserve(4096);  // never reallocates, so no unzeroed copy is left
  // Keys appear in a fixed order, and each absent optional field is written as null.
  out.append("{\"publicKey\":");
  append_json_string(out, public_key);
  out.append(",\"extendedPublicKey\":");
  append_optional(out, extended_public_key,
                  [&](const std::string& v) { append_json_string(out, v); });
  out.append(",\"privateKey\":");
  append_json_string(out, private_key.str());
  out.append(",\"extendedPrivateKey\":");
  append_optional(out, extended_private_key,
                  [&](const SecretString& v) { append_json_string(out, v.str()); });
  out.append(",\"chainCode\":");
  append_optional(out, chain_code, [&](const ChainCode& v) { append_byte_array(out, v); });
  out.append(",\"depth\":");
  append_optional(out, depth, [&](std::uint8_t v) { out.append(std::to_string(v)); });
  out.append(",\"index\":");
  append_optional(out, index, [&](std::uint32_t v) { out.append(std::to_string(v)); });
  out.append(",\"parentFingerprint\":");
  append_optional(out, parent_fingerprint,
                  [&](const Fingerprint& v) { append_byte_array(out, v); });
  out.append(",\"version\":");
  append_optional(out, version, [&](std::uint8_t v) { out.append(std::to_string(v)); });
  out.append(",\"seedphrase\":");
  append_optional(out, seedphrase, [&](const std::vector<SecretString>& words) {
    out.push_back('[');
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) out.push_back(',');
      append_json_string(out, words[i].str());
    }
    out.push_back(']');
  });
  out.push_back('}');
  return json;
}

Result<Mnemonic> generate_key() {
  SecretBytes entropy(32);
  // If entropy cannot be drawn, the function stops before any mnemonic is made.
  auto drawn = random_bytes(entropy.span());
  if (!drawn.ok()) return fail("entropy rng: " + drawn.message());
  auto mnemonic = mnemonic_from_entropy(entropy.view());
  if (!mnemonic.ok()) return fail("mnemonic: " + mnemonic.message());
  return mnemonic;
}

Result<std::string> validate_wallet_key(std::string_view text) {
  auto wallet = Wallet::from_key(text);
  if (!wallet.ok()) return wallet.error();
  // Only the address is returned; the rest of the record, secrets included, is destroyed with
  // wallet.
  return std::move(wallet->public_key);
}

}  // namespace quillory::keys
