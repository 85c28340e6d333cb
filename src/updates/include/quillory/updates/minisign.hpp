#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

namespace quillory::updates {

// A minisign public key: Ed25519, named by an 8-byte key id.
struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// A minisign signature file. `prehashed` is the "ED" form (the signature covers the BLAKE2b-512
// digest of the data); the legacy "Ed" form signs the data itself.
struct MinisignSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Parse the text of a minisign public-key file (or its bare key line).
Result<MinisignKey> parse_minisign_key(std::string_view file_text);
// Parse the text of a minisign signature file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Checks the signature over `data` and the global signature over the trusted comment; a
// trusted comment is only trusted after this succeeds.
bool minisign_verify(const MinisignKey& key, const MinisignSignature& signature,
                     std::span<const std::uint8_t> data);

// Standard Base64 with surrounding whitespace ignored, required to be valid UTF-8 text.
Result<std::string> decode_base64_text(std::string_view encoded, std::string_view what);

// The package check of the updater: key and signature texts are Base64 of the minisign files;
// the signature must verify and its trusted comment's "version:" field must name `version`.
Status verify_package(std::span<const std::uint8_t> package, std::string_view key_base64,
                      std::string_view signature_base64, std::string_view version);

}  // namespace quillory::updates
