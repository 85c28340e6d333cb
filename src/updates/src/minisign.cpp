/*
 * Parses minisign public-key and signature files and checks a package against them with
 * libsodium's Ed25519 and BLAKE2b. verify_package is the path the updater takes: each Base64 text
 * is decoded and required to be UTF-8, parsed into a MinisignKey or MinisignSignature, checked
 * with minisign_verify, and only then is the trusted comment searched for the release version.
 * Parsing checks lengths and algorithm tags before copying fixed-size fields, which copy_into
 * relies on.
 */
#include "quillory/updates/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "quillory/base64.hpp"
#include "quillory/text.hpp"

namespace quillory::updates {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Decoded layouts: two algorithm bytes, an 8-byte key id, then the 32-byte key or the 64-byte
// signature, giving 42 and 74 bytes.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// Splits on '\n' and drops one trailing '\r' per line; a final newline adds no empty line, so
// "a\nb\n" gives two lines while "a\n\nb" keeps the empty middle one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The core's strict reader, with the minisign files' own wording of a refusal.
Result<std::vector<std::uint8_t>> base64_bytes(std::string_view text, std::string_view what) {
  auto bytes = base64_decode(trim_space(text));
  if (!bytes.ok()) return fail("Invalid " + std::string(what) + ": not Base64");
  return bytes;
}

// Accepts only shortest-form encodings of scalar values: lead bytes C0, C1 and F5 upward are
// refused outright, and the minimum check rejects the remaining overlongs, e.g. E0 80 80 decodes
// to 0, below 0x800. Surrogates D800 to DFFF and values above 0x10FFFF are refused too.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, point = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, point = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, point = c & 0x07u;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, which must lie inside the text; a lead byte
    // too near the end fails here.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      point = (point << 6) | (next & 0x3Fu);
    }
    const std::uint32_t minimum = extra == 2 ? 0x800u : extra == 3 ? 0x10000u : 0x80u;
    if (point < minimum || point > 0x10FFFFu || (point >= 0xD800u && point <= 0xDFFFu)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Copies N bytes starting at offset; callers must first check that the vector holds at least
// offset + N bytes, since copy_n does no bounds check.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& bytes,
               std::size_t offset) {
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

Result<std::string> decode_base64_text(std::string_view encoded, std::string_view what) {
  auto bytes = base64_bytes(encoded, what);
  if (!bytes.ok()) return bytes.error();
  std::string text(bytes->begin(), bytes->end());
  if (!valid_utf8(text)) return fail("Invalid " + std::string(what) + ": not UTF-8 text");
  return text;
}

// The key is the first non-blank line not starting with the untrusted prefix; when there is none,
// the empty line is refused either by the decoder or by the 42-byte length check.
Result<MinisignKey> parse_minisign_key(std::string_view file_text) {
  std::string_view key_line;
  for (std::string_view line : lines_of(file_text)) {
    line = trim_space(line);
    if (line.empty() || line.starts_with(kUntrustedPrefix)) continue;
    key_line = line;
    break;
  }
  auto bytes = base64_bytes(key_line, "minisign public key");
  if (!bytes.ok()) return bytes.error();
  if (bytes->size() != kKeyBytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail("Invalid minisign public key: unsupported key format");
  }
  MinisignKey key;
  copy_into(key.key_id, *bytes, 2);
  copy_into(key.public_key, *bytes, 10);
  return key;
}

// Lines past the fourth are ignored. Line two carries "ED" (prehashed) or "Ed", the key id and the
// signature; line four is the 64-byte global signature.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return fail("Invalid minisign signature: expected four lines with both comments");
  }
  auto bytes = base64_bytes(lines[1], "minisign signature");
  if (!bytes.ok()) return bytes.error();
  if (bytes->size() != kSignatureBytes || (*bytes)[0] != 'E' ||
      ((*bytes)[1] != 'D' && (*bytes)[1] != 'd')) {
    return fail("Invalid minisign signature: unsupported signature algorithm");
  }
  auto global = base64_bytes(lines[3], "minisign signature");
  if (!global.ok()) return global.error();
  if (global->size() != 64) return fail("Invalid minisign signature: bad global signature");
  MinisignSignature signature;
  signature.prehashed = (*bytes)[1] == 'D';
  copy_into(signature.key_id, *bytes, 2);
  copy_into(signature.signature, *bytes, 10);
  // The text after "trusted comment: " is kept as is; it becomes trustworthy only once
  // minisign_verify succeeds.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

bool minisign_verify(const MinisignKey& key, const MinisignSignature& signature,
                     std::span<const std::uint8_t> data) {
  // A key id that differs from the signature's is rejected before any cryptography, as is a failed
  // library start-up.
  if (sodium_init() < 0 || key.key_id != signature.key_id) return false;
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = data;
  // For the "ED" form the signed message is the unkeyed 64-byte BLAKE2b digest of the data rather
  // than the data itself.
  if (signature.prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.public_key.data()) != 0) {
    return false;
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment's bytes,
  // binding the comment to this very signature.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  return crypto_sign_verify_detached(signature.global_signature.data(), global.data(),
                                     global.size(), key.public_key.data()) == 0;
}

Status verify_package(std::span<const std::uint8_t> package, std::string_view key_base64,
                      std::string_view signature_base64, std::string_view version) {
  auto key_text = decode_base64_text(key_base64, "minisign public key");
  if (!key_text.ok()) return key_text.error();
  auto key = parse_minisign_key(*key_text);
  if (!key.ok()) return key.error();
  auto signature_text = decode_base64_text(signature_base64, "minisign signature");
  if (!signature_text.ok()) return signature_text.error();
  auto signature = parse_minisign_signature(*signature_text);
  if (!signature.ok()) return signature.error();
  if (!minisign_verify(*key, *signature, package)) return fail("Update signature is invalid");

  // Fields are tab-separated and only the first one starting with "version:" decides. For the
  // comment "timestamp:1\tversion:1.2.0" and version 1.2.0 the second field equals the expected
  // text and the check passes; a first version field naming anything else fails even if a later
  // one would match.
  const std::string expected = "version:" + std::string(version);
  std::string_view fields = signature->trusted_comment;
  while (true) {
    const auto tab = fields.find('\t');
    const std::string_view field = fields.substr(0, tab);
    if (field.starts_with("version:")) {
      if (field == expected) return {};
      break;
    }
    if (tab == std::string_view::npos) break;
    fields.remove_prefix(tab + 1);
  }
  return fail("Update signature does not match the release version");
}

}  // namespace quillory::updates
