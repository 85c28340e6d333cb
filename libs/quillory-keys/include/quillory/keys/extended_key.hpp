#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/keys/extended_key_text.hpp"
#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// Master keys and extended keys with their Cheetah public key. There is no child derivation: a
// key from a phrase is the master key, an imported zprv is used as it is.
namespace quillory::keys {

struct ExtendedKey {
  ChainCode chain_code{};
  chain::cheetah::Point public_key;
  Fingerprint parent_fingerprint{};
  std::uint32_t index = 0;
  std::uint8_t depth = 0;
  std::uint8_t protocol_version = 1;
  std::optional<SecretBytes> private_key;  // 32 bytes, big-endian

  ExtendedKey() = default;
  ExtendedKey(ExtendedKey&&) = default;
  ExtendedKey& operator=(ExtendedKey&&) = default;
  ~ExtendedKey() { secure_zero(chain_code.data(), chain_code.size()); }

  // Protocol versions 0 and 1 only ("unsupported slip10 protocol version {v}"); the version
  // changes nothing but the byte written into the texts.
  static Result<ExtendedKey> from_seed(std::span<const std::uint8_t> seed,
                                       std::uint8_t protocol_version);
  // The lenient reading of key import (see read_extended_key_for_import); a private key's
  // public key is recomputed, a public key field must be a valid point.
  static Result<ExtendedKey> from_extended_key_string(std::string_view text);

  Result<std::string> to_zprv_string() const;  // "no private key" without one
  std::string to_zpub_string() const;
};

// The public key of 32 big-endian private-key bytes: k mod n, times G ("Invalid private key"
// when k mod n = 0).
Result<chain::cheetah::Point> public_key_from_bytes(std::span<const std::uint8_t> private_key);

// A zpub for a master public key given as six decimal strings per coordinate and its chain
// code ("expected a 32-byte chain code"): protocol version 1, depth, index and fingerprint 0.
Result<std::string> master_pubkey_to_zpub(std::span<const std::string> x,
                                          std::span<const std::string> y,
                                          std::span<const std::uint8_t> chain_code);

// The bytes of a "master-pubkey.export" file as the chain's wallet writes and imports it: the
// jam of [1 [%pub P] C], P and C being the big-endian readings of the point bytes and the chain
// code.
Result<std::vector<std::uint8_t>> build_master_pubkey_export(
    std::span<const std::string> x, std::span<const std::string> y,
    std::span<const std::uint8_t> chain_code);

}  // namespace quillory::keys
