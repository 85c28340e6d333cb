/*
 * Encodes and decodes base58 extended key texts and derives master key material from a seed. A
 * payload is version (4), protocol (1), depth (1), fingerprint (4), index (4), chain code (32) and
 * key field, followed by a 4-byte checksum. encode_extended_key always writes the chain checksum,
 * while strip_checksum accepts either that or the standard double SHA-256 checksum. The import
 * reader checks only the text's leading letters and reads fields from the payload's end, so it
 * accepts a shorter header. The strict reader demands the version bytes and the exact length;
 * extended_key_info and zprv_to_coil depend on it.
 */
#include "quillory/keys/extended_key_text.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "quillory/base58.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/sha2.hpp"

namespace quillory::keys {

namespace {

// n, the Cheetah group order, big-endian.
constexpr std::array<std::uint8_t, 32> kOrderBe = {
    0x7a, 0xf2, 0x59, 0x9b, 0x3b, 0x3f, 0x22, 0xd0, 0x56, 0x3f, 0xbf, 0x0f, 0x99, 0x0a, 0x37, 0xb5,
    0x32, 0x7a, 0xa7, 0x23, 0x30, 0x15, 0x77, 0x22, 0xd4, 0x43, 0x62, 0x3e, 0xae, 0xd4, 0xac, 0xcf};

constexpr std::string_view kMasterKeyDomain = "Nockchain seed";

// Big-endian comparison without early exit: the value is a private key candidate.
bool is_zero_or_not_below_order(const std::uint8_t* value) {
  unsigned less = 0;
  unsigned greater = 0;
  unsigned any = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // undecided stays 1 until the first differing byte; after that, later bytes cannot change the
    // result, but the loop still visits all 32.
    unsigned undecided = (less | greater) ^ 1u;
    less |= undecided & static_cast<unsigned>(value[i] < kOrderBe[i]);
    greater |= undecided & static_cast<unsigned>(value[i] > kOrderBe[i]);
    any |= value[i];
  }
  // True for an all-zero value or when no byte was found smaller at the first difference, i.e.
  // value ≥ n (equal counts as not below); the bitwise or avoids a branch.
  return (any == 0) | (less == 0);
}

void put_be32(std::uint8_t* out, std::uint32_t v) {
  // Most significant byte first: out[0] gets bits 24 to 31.
  for (int i = 3; i >= 0; --i, v >>= 8) out[i] = static_cast<std::uint8_t>(v);
}

std::uint32_t get_be32(const std::uint8_t* in) {
  return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
         std::uint32_t{in[3]};
}

// The payload with either checksum verified and removed; nullopt when neither matches.
std::optional<SecretBytes> strip_checksum(SecretBytes&& decoded) {
  // Anything shorter than the checksum has no payload.
  if (decoded.size() < 4) return std::nullopt;
  std::span<const std::uint8_t> payload = decoded.view().first(decoded.size() - 4);
  const std::uint8_t* sum = decoded.data() + payload.size();
  auto chain = chain_checksum(payload);
  auto standard = base58check_checksum(payload);
  if (!std::equal(chain.begin(), chain.end(), sum) &&
      !std::equal(standard.begin(), standard.end(), sum)) {
    return std::nullopt;
  }
  return SecretBytes(payload);
}

// Reads depth, fingerprint, index, chain code and key field from the end of the payload.
void read_fields_from_end(const SecretBytes& payload, std::size_t key_size,
                          ExtendedKeyFields& fields) {
  // Offsets are counted back from the end: key field, 32-byte chain code, 4-byte index, 4-byte
  // fingerprint and 1 depth byte, 41 + key_size bytes in all.
  std::size_t key_at = payload.size() - key_size;
  std::size_t chain_at = key_at - 32;
  std::size_t index_at = chain_at - 4;
  std::size_t fingerprint_at = index_at - 4;
  std::size_t depth_at = fingerprint_at - 1;
  fields.key_field = SecretBytes(payload.data() + key_at, key_size);
  std::memcpy(fields.chain_code.data(), payload.data() + chain_at, 32);
  fields.index = get_be32(payload.data() + index_at);
  std::memcpy(fields.parent_fingerprint.data(), payload.data() + fingerprint_at, 4);
  fields.depth = payload[depth_at];
}

std::optional<SecretBytes> decode_secret_base58(std::string_view text) {
  auto decoded = base58_decode(text);
  if (!decoded) return std::nullopt;
  SecretBytes bytes(*decoded);
  // The plain decoded buffer is wiped once its bytes are copied into SecretBytes.
  secure_zero(decoded->data(), decoded->size());
  return bytes;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
  // The same white space set as the word splitter's: space and codes 9 to 13.
  auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

int derive_master_key(std::span<const std::uint8_t> seed, std::span<std::uint8_t, 32> private_key,
                      std::span<std::uint8_t, 32> chain_code) {
  // The HMAC key is the fixed domain string and the message is the seed.
  HmacSha512 hmac(
      {reinterpret_cast<const std::uint8_t*>(kMasterKeyDomain.data()), kMasterKeyDomain.size()});
  std::uint8_t digest[64];
  hmac.mac(seed, digest);
  int retries = 0;
  // Each retry is the HMAC of the previous 64-byte digest under the same key; the loop ends only
  // when the left half is a nonzero value below n.
  while (is_zero_or_not_below_order(digest)) {
    hmac.mac64(digest, digest);
    ++retries;
  }
  // The left 32 bytes become the private key and the right 32 bytes the chain code.
  std::memcpy(private_key.data(), digest, 32);
  std::memcpy(chain_code.data(), digest + 32, 32);
  secure_zero(digest, sizeof digest);
  return retries;
}

MasterSecret master_secret_from_seed(std::span<const std::uint8_t> seed) {
  MasterSecret master;
  master.private_key = SecretBytes(32);
  master.retries =
      derive_master_key(seed, master.private_key.span().first<32>(), master.chain_code);
  return master;
}

std::array<std::uint8_t, 4> chain_checksum(std::span<const std::uint8_t> payload) {
  auto first = sha256(payload);
  std::size_t zeros = 0;
  while (zeros < first.size() && first[zeros] == 0) ++zeros;
  // The second hash skips the first hash's leading zero bytes; e.g. when first[0] is 0 it covers
  // 31 bytes. It differs from the base58check form only in that case.
  auto second = sha256(std::span<const std::uint8_t>(first).subspan(zeros));
  return {second[0], second[1], second[2], second[3]};
}

std::array<std::uint8_t, 4> base58check_checksum(std::span<const std::uint8_t> payload) {
  auto second = sha256(sha256(payload));
  return {second[0], second[1], second[2], second[3]};
}

std::string encode_extended_key(const ExtendedKeyFields& fields) {
  // The fixed header is 46 bytes: 4 + 1 + 1 + 4 + 4 + 32.
  SecretBytes bytes(46 + fields.key_field.size());
  const auto& version = fields.is_private ? kZprvVersion : kZpubVersion;
  std::memcpy(bytes.data(), version.data(), 4);
  bytes[4] = fields.protocol_version;
  bytes[5] = fields.depth;
  std::memcpy(bytes.data() + 6, fields.parent_fingerprint.data(), 4);
  put_be32(bytes.data() + 10, fields.index);
  std::memcpy(bytes.data() + 14, fields.chain_code.data(), 32);
  std::memcpy(bytes.data() + 46, fields.key_field.data(), fields.key_field.size());
  auto sum = chain_checksum(bytes.view());
  // The checksum is appended to the payload before the whole is base58-encoded.
  bytes.append(sum);
  return base58_encode(bytes.view());
}

Result<ExtendedKeyFields> read_extended_key_for_import(std::string_view text) {
  ExtendedKeyFields fields;
  // The prefix is checked on the text as given, and no white space is trimmed here.
  if (text.substr(0, 4) == "zprv") {
    fields.is_private = true;
  } else if (text.substr(0, 4) != "zpub") {
    return fail("Invalid extended key string");
  }
  std::size_t key_size = fields.is_private ? kPrivateKeyField : kPublicKeyField;
  auto decoded = decode_secret_base58(text);
  if (!decoded) return fail("Base58 decode error: invalid base58 character");
  auto payload = strip_checksum(std::move(*decoded));
  if (!payload) return fail("Base58 decode error: invalid checksum");
  // 41 + key_size is the tail read_fields_from_end needs; the 4 version bytes and the protocol
  // byte may be missing.
  if (payload->size() < 41 + key_size) return fail("failed to cut payload");
  read_fields_from_end(*payload, key_size, fields);
  if (payload->size() >= 46 + key_size) {
    // The protocol byte sits 42 bytes before the key field (offset 4 in a full-length payload); a
    // shorter payload keeps the default.
    fields.protocol_version = (*payload)[payload->size() - key_size - 42];
  }
  return fields;
}

Result<ExtendedKeyFields> read_extended_key_strict(std::string_view text) {
  auto decoded = decode_secret_base58(trim_space(text));
  if (!decoded) return fail("not valid base58");
  // 50 bytes is the 46-byte header plus the checksum, before any key field.
  if (decoded->size() < 50) return fail("too short for an extended key");
  auto payload = strip_checksum(std::move(*decoded));
  if (!payload) return fail("checksum mismatch (typo in the key?)");
  ExtendedKeyFields fields;
  if (std::equal(kZprvVersion.begin(), kZprvVersion.end(), payload->data())) {
    fields.is_private = true;
  } else if (!std::equal(kZpubVersion.begin(), kZpubVersion.end(), payload->data())) {
    return fail("not a nockchain zprv/zpub");
  }
  std::size_t key_size = fields.is_private ? kPrivateKeyField : kPublicKeyField;
  // Exact length only: 78 payload bytes would need a key field of 32, so the field size decides
  // which texts pass.
  if (payload->size() != 46 + key_size) return fail("extended key has the wrong length");
  read_fields_from_end(*payload, key_size, fields);
  // In the strict form the protocol byte is always at offset 4, right after the version.
  fields.protocol_version = (*payload)[4];
  return fields;
}

Result<ExtendedKeyInfo> extended_key_info(std::string_view text) {
  auto fields = read_extended_key_strict(text);
  if (!fields.ok()) return fields.error();
  ExtendedKeyInfo info;
  info.kind = fields->is_private ? "private" : "public";
  info.protocol_version = fields->protocol_version;
  info.depth = fields->depth;
  info.index = fields->index;
  info.parent_fingerprint_hex = to_hex(fields->parent_fingerprint);
  return info;
}

Result<SecretBytes> zprv_to_coil(std::string_view text) {
  auto fields = read_extended_key_strict(text);
  if (!fields.ok()) return fields.error();
  if (!fields->is_private) return fail("that is a zpub (public key); import needs the zprv");
  // The private key field must start with a zero prefix byte.
  if (fields->key_field[0] != 0x00) return fail("malformed zprv key data");
  // The coil is the 32 key bytes followed by the 32 chain code bytes.
  SecretBytes coil(fields->key_field.data() + 1, 32);
  coil.append(fields->chain_code);
  return coil;
}

}  // namespace quillory::keys
