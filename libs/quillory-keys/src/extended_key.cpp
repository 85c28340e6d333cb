/*
 * Builds extended keys from a seed or an imported key text, writes them back as zprv or zpub text,
 * and turns a master public point and chain code into a zpub or a jammed export noun. from_seed
 * uses master_secret_from_seed and derives the public point from the 32 private bytes.
 * from_extended_key_string reads the fields loosely, then either derives the point from the
 * private key or decodes the stored point. fields_of is the shared step that lays an ExtendedKey
 * out for encode_extended_key, with a prefixed private key or the encoded public point. Temporary
 * private key copies are wiped after use.
 */
#include "quillory/keys/extended_key.hpp"

#include <algorithm>
#include <cstring>

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::keys {

namespace cheetah = chain::cheetah;

namespace {

constexpr std::uint64_t kTagPub = 0x627570;  // %pub

ExtendedKeyFields fields_of(const ExtendedKey& key, bool with_private) {
  ExtendedKeyFields fields;
  fields.is_private = with_private;
  fields.protocol_version = key.protocol_version;
  fields.depth = key.depth;
  fields.parent_fingerprint = key.parent_fingerprint;
  fields.index = key.index;
  fields.chain_code = key.chain_code;
  if (with_private) {
    // The private key field is one prefix byte followed by the key bytes; zprv_to_coil and
    // from_extended_key_string read the key from offset 1.
    fields.key_field = SecretBytes(1);
    fields.key_field.append(key.private_key->view());
  } else {
    auto bytes = cheetah::point_bytes(key.public_key);
    fields.key_field = SecretBytes(bytes);
  }
  return fields;
}

Result<cheetah::Point> validated_point(std::span<const std::string> x,
                                       std::span<const std::string> y) {
  // Decimal coordinates are encoded and decoded again, so the point passes the same checks as a
  // point read from key bytes.
  auto p = cheetah::point_from_decimal(x, y);
  if (!p.ok()) return p.error();
  return cheetah::point_from_bytes(cheetah::point_bytes(*p));
}

}  // namespace

Result<cheetah::Point> public_key_from_bytes(std::span<const std::uint8_t> private_key) {
  if (private_key.size() != 32) return fail("Invalid private key");
  // The 32 bytes are read as a big-endian scalar; the local copy is wiped once the point is
  // computed.
  cheetah::Scalar k = cheetah::scalar_from_be(private_key.first<32>());
  auto point = cheetah::public_key_from_private(k);
  secure_zero(&k, sizeof k);
  return point;
}

Result<ExtendedKey> ExtendedKey::from_seed(std::span<const std::uint8_t> seed,
                                           std::uint8_t protocol_version) {
  // Only protocol versions 0 and 1 are accepted.
  if (protocol_version > 1) {
    return fail("unsupported slip10 protocol version " + std::to_string(protocol_version));
  }
  MasterSecret master = master_secret_from_seed(seed);
  auto point = public_key_from_bytes(master.private_key.view());
  if (!point.ok()) return point.error();
  ExtendedKey key;
  key.chain_code = master.chain_code;
  key.public_key = *point;
  key.protocol_version = protocol_version;
  key.private_key = std::move(master.private_key);
  // The private key has already been moved into the result, so only the master's chain code copy
  // is left to wipe.
  secure_zero(master.chain_code.data(), master.chain_code.size());
  return key;
}

Result<ExtendedKey> ExtendedKey::from_extended_key_string(std::string_view text) {
  auto fields = read_extended_key_for_import(text);
  if (!fields.ok()) return fields.error();
  ExtendedKey key;
  key.chain_code = fields->chain_code;
  key.parent_fingerprint = fields->parent_fingerprint;
  key.index = fields->index;
  key.depth = fields->depth;
  key.protocol_version = fields->protocol_version;
  if (fields->is_private) {
    // Skips the one-byte prefix of the private key field.
    SecretBytes private_key(fields->key_field.data() + 1, 32);
    auto point = public_key_from_bytes(private_key.view());
    if (!point.ok()) return point.error();
    key.public_key = *point;
    key.private_key = std::move(private_key);
  } else {
    auto point = cheetah::point_from_bytes(fields->key_field.view());
    if (!point.ok()) return point.error();
    key.public_key = *point;
  }
  return key;
}

Result<std::string> ExtendedKey::to_zprv_string() const {
  // A zpub can always be written, but a zprv needs the private key.
  if (!private_key) return fail("no private key");
  return encode_extended_key(fields_of(*this, true));
}

std::string ExtendedKey::to_zpub_string() const {
  return encode_extended_key(fields_of(*this, false));
}

Result<std::string> master_pubkey_to_zpub(std::span<const std::string> x,
                                          std::span<const std::string> y,
                                          std::span<const std::uint8_t> chain_code) {
  if (chain_code.size() != 32) return fail("expected a 32-byte chain code");
  auto point = validated_point(x, y);
  if (!point.ok()) return point.error();
  // Depth, index and parent fingerprint keep their defaults, since this describes a master key.
  ExtendedKey key;
  key.public_key = *point;
  std::copy(chain_code.begin(), chain_code.end(), key.chain_code.begin());
  return key.to_zpub_string();
}

Result<std::vector<std::uint8_t>> build_master_pubkey_export(
    std::span<const std::string> x, std::span<const std::string> y,
    std::span<const std::uint8_t> chain_code) {
  if (chain_code.size() != 32) return fail("expected a 32-byte chain code");
  auto point = validated_point(x, y);
  if (!point.ok()) return point.error();
  chain::Arena arena;
  // The chain code goes into the atom with its byte order reversed.
  std::vector<std::uint8_t> chain_code_le(chain_code.rbegin(), chain_code.rend());
  // The coil noun is [1 [%pub point] chain-code], and it is jammed into bytes.
  chain::Noun coil = arena.tuple(
      {arena.atom(1), arena.cell(arena.atom(kTagPub), cheetah::point_atom(arena, *point)),
       arena.atom_from_bytes(chain_code_le)});
  return chain::jam(arena, coil);
}

}  // namespace quillory::keys
