#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/schnorr.hpp"
#include "quillory/chain/noun.hpp"
#include "quillory/result.hpp"

// Signing and verifying messages and hashes the way the chain's own wallet does, and its
// ".sig" files: the jam of [t8(c) t8(s)].
namespace quillory::keys {

// The digest a message signs: the noun hash of the null-terminated list of the 32-bit
// little-endian limbs of the message atom (trailing zero bytes vanish; empty is the list [0]).
chain::Digest message_digest(std::span<const uint8_t> message);

Result<chain::cheetah::Signature> sign_message(const chain::cheetah::Scalar& private_key,
                                               std::span<const uint8_t> message);
// The hash is a digest text, read strictly.
Result<chain::cheetah::Signature> sign_hash(const chain::cheetah::Scalar& private_key,
                                            std::string_view hash_text);

// [[c0 .. c7] [s0 .. s7]]
chain::Noun signature_noun(chain::Arena& arena, const chain::cheetah::Signature& sig);
std::vector<uint8_t> sig_file_bytes(const chain::cheetah::Signature& sig);
// The digest text of the signature noun that the chain's wallet shows beside a signature.
std::string signature_hash_text(const chain::cheetah::Signature& sig);

struct SignatureLimbs {
  chain::cheetah::T8 challenge{};
  chain::cheetah::T8 response{};
};

// Reads a ".sig" file (trailing zero padding ignored). Fails with "not a valid jammed noun" or
// "not a signature file: expected two tuples of eight limbs".
Result<SignatureLimbs> read_sig_file(std::span<const uint8_t> bytes);

// Limbs as 16 lower-case hex digits each, in order; and back ("expected 128 hexadecimal
// digits for {what}").
std::string limbs_to_hex(const chain::cheetah::T8& limbs);
Result<chain::cheetah::T8> limbs_from_hex(std::string_view hex, std::string_view what);

struct SignatureHex {
  std::string challenge;
  std::string signature;
};
Result<SignatureHex> sig_file_to_hex(std::span<const uint8_t> bytes);

// Verification from the "Sign & verify" fields: the signer's point text (an address is refused
// with "enter the signer's public key (its 132-character point text), not an address"), the
// challenge and signature hex, and the message bytes or the hash text.
Result<bool> verify_message(std::string_view public_key_text, std::string_view challenge_hex,
                            std::string_view signature_hex, std::span<const uint8_t> message);
Result<bool> verify_hash(std::string_view public_key_text, std::string_view challenge_hex,
                         std::string_view signature_hex, std::string_view hash_text);

}  // namespace quillory::keys
