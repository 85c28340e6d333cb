#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quillory/chain/cheetah/curve.hpp"
#include "quillory/result.hpp"
#include "quillory/secret.hpp"
#include "quillory/vanity/mnemonic_search.hpp"
#include "quillory/vanity/prefix.hpp"

// A found key, re-derived by the wallet's ordinary code path before anyone sees it.
namespace quillory::vanity {

inline constexpr std::string_view kVerificationFailedMessage =
    "Mnemonic recovery verification failed.";

struct VerifiedMatch {
  std::string pkh;
  // The "mnemonic" key document: pretty-printed JSON with mnemonic, derivation_path,
  // passphrase, secret_key_hex_be, secret_key_base58, pkh and public_key_base58.
  SecretString key_document;
};

// One leading member of a key document. Values are ASCII without quotes or backslashes (words,
// "m", base58, hex), so they are written without escaping.
struct DocumentMember {
  std::string_view name;
  std::string_view value;
};

// A key document of any kind: pretty-printed JSON with the kind's own leading members, then
// secret_key_hex_be, secret_key_base58, pkh and public_key_base58 of the 32-byte key.
SecretString key_document(std::span<const DocumentMember> head,
                          std::span<const std::uint8_t> private_key, std::string_view pkh,
                          const chain::cheetah::Point& public_key);

// Rebuilds the phrase of `entropy`, imports it as a wallet would (phrase check, seed, master
// key, public key, address) and accepts it only when that address matches the prefix and
// equals `found_address`, the address the search computed. Fails with
// kVerificationFailedMessage otherwise.
Result<VerifiedMatch> verify_mnemonic_match(const Entropy& entropy, const PrefixMasks& masks,
                                            std::string_view found_address);

}  // namespace quillory::vanity
