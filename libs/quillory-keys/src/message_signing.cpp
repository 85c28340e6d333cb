/*
 * Signs and verifies messages and base58 digests, and converts signatures between three forms: a
 * jammed noun file, 128-digit hex limb texts, and a base58 noun hash. A message is first reduced
 * by message_digest, which the signing and verifying paths share; the hash-based calls decode a
 * digest from base58 instead. A signature's noun is a cell whose head is the challenge and whose
 * tail is the response, each an 8-tuple of atoms. signature_noun builds that noun, read_sig_file
 * parses it back into limbs, and the hex helpers carry limbs to the verify functions.
 */
#include "quillory/keys/message_signing.hpp"

#include "quillory/chain/cheetah/address.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/hex.hpp"

namespace quillory::keys {

using chain::Arena;
using chain::Digest;
using chain::from_b58;
using chain::Noun;
using chain::VarlenSponge;
using chain::cheetah::is_valid_pkh;
using chain::cheetah::Point;
using chain::cheetah::point_from_text;
using chain::cheetah::Scalar;
using chain::cheetah::Signature;
using chain::cheetah::T8;

namespace {

Noun t8_noun(Arena& arena, const T8& limbs) {
  return arena.tuple({arena.atom(limbs[0]), arena.atom(limbs[1]), arena.atom(limbs[2]),
                      arena.atom(limbs[3]), arena.atom(limbs[4]), arena.atom(limbs[5]),
                      arena.atom(limbs[6]), arena.atom(limbs[7])});
}

// An 8-tuple of atoms below 2^64.
std::optional<T8> read_t8(const Arena& arena, Noun noun) {
  T8 limbs{};
  // read_t8 reads back the nested tuple t8_noun builds with seven head/tail steps, taking the
  // final tail as limbs[7].
  for (int i = 0; i < 8; ++i) {
    // The first seven items are heads of successive cells and the eighth is whatever tail remains,
    // so a longer tuple fails because that tail is then a cell.
    Noun item = noun;
    if (i < 7) {
      if (!noun.is_cell()) return std::nullopt;
      item = arena.head(noun);
      noun = arena.tail(noun);
    }
    if (!item.is_atom()) return std::nullopt;
    // as_u64 is empty for an atom above 2^64 - 1, which rejects the whole tuple.
    auto value = arena.as_u64(item);
    if (!value) return std::nullopt;
    limbs[i] = *value;
  }
  return limbs;
}

Result<Point> signer_key(std::string_view text) {
  auto key = point_from_text(text);
  if (key.ok()) return key;
  // An address is not point text but passes is_valid_pkh, so that mistake gets its own message;
  // any other bad text keeps the point parser's error.
  if (is_valid_pkh(text)) {
    return fail("enter the signer's public key (its 132-character point text), not an address");
  }
  return key.error();
}

Result<bool> verify_fields(std::string_view public_key_text, std::string_view challenge_hex,
                           std::string_view signature_hex, const Digest& digest) {
  // Fields are checked in the order key, challenge, signature, and the first failure is returned
  // before verify_t8 runs.
  auto key = signer_key(public_key_text);
  if (!key.ok()) return key.error();
  auto c = limbs_from_hex(challenge_hex, "the challenge");
  if (!c.ok()) return c.error();
  auto s = limbs_from_hex(signature_hex, "the signature");
  if (!s.ok()) return s.error();
  return verify_t8(*key, digest, *c, *s);
}

}  // namespace

Digest message_digest(std::span<const uint8_t> message) {
  // Trailing zero bytes are dropped first, so "ab" and "ab\0\0" give the same digest, and an empty
  // or all-zero message becomes one zero limb.
  std::size_t length = message.size();
  while (length > 0 && message[length - 1] == 0) --length;
  // Bytes are packed four per limb, little-endian: a 5-byte message gives (5 + 3) / 4 = 2 limbs,
  // the second holding only byte 4, so every limb is below 2^32.
  std::size_t limb_count = length == 0 ? 1 : (length + 3) / 4;
  VarlenSponge sponge;
  sponge.absorb(limb_count + 1);  // the leaves: every limb and the terminating 0
  for (std::size_t i = 0; i < limb_count; ++i) {
    uint64_t limb = 0;
    for (std::size_t b = 0; b < 4 && 4 * i + b < length; ++b) {
      limb |= uint64_t{message[4 * i + b]} << (8 * b);
    }
    sponge.absorb(limb);
  }
  sponge.absorb(0);
  // After the terminating 0, one (0, 1) pair is absorbed per limb, so the number of absorbed
  // values depends only on limb_count.
  for (std::size_t i = 0; i < limb_count; ++i) {
    sponge.absorb(0);
    sponge.absorb(1);
  }
  return sponge.finish();
}

Result<Signature> sign_message(const Scalar& private_key, std::span<const uint8_t> message) {
  // The digest reaches sign_digest just as sign_hash passes it when given that digest's base58
  // text.
  return sign_digest(private_key, message_digest(message));
}

Result<Signature> sign_hash(const Scalar& private_key, std::string_view hash_text) {
  // A text that does not decode returns from_b58's error and nothing is signed.
  auto digest = from_b58(hash_text);
  if (!digest.ok()) return digest.error();
  return sign_digest(private_key, *digest);
}

Noun signature_noun(Arena& arena, const Signature& sig) {
  return arena.cell(t8_noun(arena, scalar_to_t8(sig.challenge)),
                    t8_noun(arena, scalar_to_t8(sig.response)));
}

// Jams the same shape read_sig_file expects: challenge tuple at the head, response tuple at the
// tail.
std::vector<uint8_t> sig_file_bytes(const Signature& sig) {
  Arena arena;
  return jam(arena, signature_noun(arena, sig));
}

std::string signature_hash_text(const Signature& sig) {
  Arena arena;
  // Every limb is below 2^32, so the noun is always hashable.
  return to_b58(*hash_noun(arena, signature_noun(arena, sig)));
}

Result<SignatureLimbs> read_sig_file(std::span<const uint8_t> bytes) {
  Arena arena;
  auto noun = cue(arena, bytes);
  // Every cue failure is reported with this one fixed message.
  if (!noun.ok()) return fail("not a valid jammed noun");
  const Error shape = fail("not a signature file: expected two tuples of eight limbs");
  if (!noun->is_cell()) return shape;
  auto c = read_t8(arena, arena.head(*noun));
  auto s = read_t8(arena, arena.tail(*noun));
  // Both halves must be eight-atom tuples; either failing gives the same shape error.
  if (!c || !s) return shape;
  return SignatureLimbs{*c, *s};
}

std::string limbs_to_hex(const T8& limbs) {
  std::string hex;
  hex.reserve(128);
  // Each limb becomes 16 lowercase digits, most significant nibble first, so eight limbs make 128
  // characters; limbs[0] = 255 starts the text with "00000000000000ff".
  for (uint64_t limb : limbs) {
    for (int shift = 60; shift >= 0; shift -= 4)
      hex.push_back(quillory::kLowerHexDigits[(limb >> shift) & 15]);
  }
  return hex;
}

Result<T8> limbs_from_hex(std::string_view hex, std::string_view what) {
  const Error wrong = fail("expected 128 hexadecimal digits for " + std::string(what));
  if (hex.size() != 128) return wrong;
  T8 limbs{};
  for (std::size_t i = 0; i < 128; ++i) {
    int digit = quillory::hex_digit(hex[i]);
    if (digit < 0) return wrong;
    // Digits are consumed in groups of sixteen, each shifting four bits into limb i / 16, so
    // sixteen digits exactly fill 64 bits and nothing is shifted out.
    limbs[i / 16] = (limbs[i / 16] << 4) | static_cast<uint64_t>(digit);
  }
  return limbs;
}

Result<SignatureHex> sig_file_to_hex(std::span<const uint8_t> bytes) {
  auto limbs = read_sig_file(bytes);
  if (!limbs.ok()) return limbs.error();
  return SignatureHex{limbs_to_hex(limbs->challenge), limbs_to_hex(limbs->response)};
}

Result<bool> verify_message(std::string_view public_key_text, std::string_view challenge_hex,
                            std::string_view signature_hex, std::span<const uint8_t> message) {
  // The digest is computed exactly as in sign_message.
  return verify_fields(public_key_text, challenge_hex, signature_hex, message_digest(message));
}

Result<bool> verify_hash(std::string_view public_key_text, std::string_view challenge_hex,
                         std::string_view signature_hex, std::string_view hash_text) {
  auto digest = from_b58(hash_text);
  if (!digest.ok()) return digest.error();
  return verify_fields(public_key_text, challenge_hex, signature_hex, *digest);
}

}  // namespace quillory::keys
