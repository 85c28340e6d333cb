#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// The byte layer of master keys and of the zprv/zpub texts: everything that needs no curve.
namespace quillory::keys {

inline constexpr std::array<std::uint8_t, 4> kZprvVersion = {0x01, 0x10, 0x63, 0x31};
inline constexpr std::array<std::uint8_t, 4> kZpubVersion = {0x0C, 0x0E, 0xBB, 0x09};
inline constexpr std::size_t kPrivateKeyField = 33;
inline constexpr std::size_t kPublicKeyField = 97;

using ChainCode = std::array<std::uint8_t, 32>;
using Fingerprint = std::array<std::uint8_t, 4>;

// The master key of a seed: HMAC-SHA512 keyed with "Nockchain seed", hashed again (all 64
// bytes) while the left half, read big-endian, is 0 or not below the group order n.
struct MasterSecret {
  SecretBytes private_key;  // 32 bytes, big-endian
  ChainCode chain_code{};
  int retries = 0;
};
MasterSecret master_secret_from_seed(std::span<const std::uint8_t> seed);

// The same into caller buffers, without allocating (the vanity search's inner loop). Returns
// the number of retries.
int derive_master_key(std::span<const std::uint8_t> seed, std::span<std::uint8_t, 32> private_key,
                      std::span<std::uint8_t, 32> chain_code);

// The chain's checksum: the second SHA-256 runs over the first digest without its leading zero
// bytes. The standard Base58Check checksum is accepted too when reading.
std::array<std::uint8_t, 4> chain_checksum(std::span<const std::uint8_t> payload);
std::array<std::uint8_t, 4> base58check_checksum(std::span<const std::uint8_t> payload);

// The fields of an extended key text.
struct ExtendedKeyFields {
  bool is_private = false;
  std::uint8_t protocol_version = 0;
  std::uint8_t depth = 0;
  Fingerprint parent_fingerprint{};
  std::uint32_t index = 0;
  ChainCode chain_code{};
  SecretBytes key_field;  // 33 bytes (0x00 ‖ key) or the 97 point bytes
};

// payload ‖ chain checksum, in base58.
std::string encode_extended_key(const ExtendedKeyFields& fields);

// The lenient reading used by key import: the prefix picks the kind, fields are read from the
// end, and the protocol version byte is optional. Failures: "Invalid extended key string",
// "Base58 decode error: " + reason, "failed to cut payload".
Result<ExtendedKeyFields> read_extended_key_for_import(std::string_view text);

// The strict reading: "not valid base58", "too short for an extended key", "checksum mismatch
// (typo in the key?)", "not a nockchain zprv/zpub", "extended key has the wrong length".
Result<ExtendedKeyFields> read_extended_key_strict(std::string_view text);

struct ExtendedKeyInfo {
  std::string kind;  // "private" or "public"
  std::uint8_t protocol_version = 0;
  std::uint8_t depth = 0;
  std::uint32_t index = 0;
  std::string parent_fingerprint_hex;
};
Result<ExtendedKeyInfo> extended_key_info(std::string_view text);

// The 64-byte coil (private key ‖ chain code) of a zprv text. Fails also with "that is a zpub
// (public key); import needs the zprv" and "malformed zprv key data".
Result<SecretBytes> zprv_to_coil(std::string_view text);

std::string_view trim_space(std::string_view text);

}  // namespace quillory::keys
