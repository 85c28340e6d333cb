/*
 * Helpers for CLI commands that read secrets and options. Secret input goes into SecretString or
 * SecretBytes buffers that are sized or reserved up front and wiped where the code holds temporary
 * copies. Option helpers take their words out of the argument list, so what is left can be checked
 * for extra words.
 */
#include "key_io.hpp"

#include <fstream>
#include <iostream>
#include <iterator>

#include "chain_input.hpp"
#include "quillory/atomic_file.hpp"
#include "quillory/base58.hpp"
#include "quillory/hex.hpp"
#include "quillory/keys/wallet.hpp"

namespace quillory::cli {

Result<SecretString> read_stdin_secret() {
  // 1 << 16 = 65536, the figure in the error message.
  constexpr std::size_t kLimit = 1 << 16;
  SecretString text;
  std::string& out = text.mutable_str();
  out.reserve(kLimit);  // filled without reallocating, so no copy of the secret is left behind
  char buffer[4096];
  std::size_t got;
  bool too_large = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    // Input that would exceed the limit is refused as a whole, and the rest of standard input is
    // not read.
    if (out.size() + got > kLimit) {
      too_large = true;
      break;
    }
    out.append(buffer, got);
  }
  // The stack buffer held the last chunk of the secret, so it is wiped on both paths.
  secure_zero(buffer, sizeof buffer);
  if (too_large) return fail("standard input is larger than 65536 bytes");
  return text;
}

Result<std::vector<std::uint8_t>> read_file_at_most(const std::string& path,
                                                    std::size_t max_bytes) {
  auto bytes = read_file(path);
  // The whole file is read before the size test, so the cap limits what is returned, not what is
  // read.
  if (bytes.ok() && bytes->size() > max_bytes) {
    return fail(path + " is larger than " + std::to_string(max_bytes) + " bytes");
  }
  return bytes;
}

Result<SecretBytes> read_secret_file(const std::string& path, std::size_t max_bytes) {
  // Opening at the end makes tellg return the file size, which is used to size the buffer exactly
  // before seeking back to 0.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot read " + path);
  auto size = static_cast<std::size_t>(in.tellg());
  if (size > max_bytes) {
    return fail(path + " is larger than " + std::to_string(max_bytes) + " bytes");
  }
  // Sized once and read in place: no growing buffer leaves copies behind.
  SecretBytes bytes(size);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A file that shrank between the size check and the read fails here.
  if (!in) return fail("cannot read " + path);
  return bytes;
}

Status write_public_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Public material (signatures, public keys): readable by others, as before.
  constexpr WriteOptions kPublic{.replace = true, .permissions = 0644};
  // Writes atomically, replacing any existing file, and reports a failure as "cannot write PATH".
  return write_file_atomically(
      path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
      [](const std::filesystem::path& target, const WriteFailure&) {
        return "cannot write " + target.string();
      },
      kPublic);
}

Result<chain::cheetah::Scalar> private_key_from_key_text(std::string_view text) {
  auto wallet = keys::Wallet::from_key(text);
  if (!wallet.ok()) return wallet.error();
  auto bytes = quillory::base58_decode(wallet->private_key.str());
  // A decoded key longer than 32 bytes cannot be a scalar and is refused.
  if (!bytes || bytes->size() > 32) return fail("Invalid private key");
  std::array<std::uint8_t, 32> padded{};
  // Shorter keys are right-aligned as big-endian with leading zeros; 31 bytes fill padded[1..31]
  // and leave padded[0] as 0.
  std::copy(bytes->begin(), bytes->end(), padded.end() - static_cast<long>(bytes->size()));
  auto scalar = chain::cheetah::scalar_from_be(padded);
  // Both plaintext copies of the key are wiped before the scalar is returned.
  secure_zero(padded.data(), padded.size());
  secure_zero(bytes->data(), bytes->size());
  return scalar;
}

std::optional<std::string> take_option(std::vector<std::string>& args, std::string_view name) {
  // The bound i + 1 < size skips a final word that has no value. Only the first occurrence is
  // taken, and both words are removed.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return std::nullopt;
}

Result<std::vector<std::uint8_t>> take_message_bytes(std::vector<std::string>& args) {
  // When both options are given, -m wins and --message-file stays in args.
  if (auto text = take_option(args, "-m")) {
    return std::vector<std::uint8_t>(text->begin(), text->end());
  }
  if (auto path = take_option(args, "--message-file")) return read_file_at_most(*path, 1 << 24);
  return fail("give the message with -m TEXT or --message-file FILE");
}

std::optional<SecretBytes> from_hex(std::string_view text) {
  SecretString digits;
  std::string& kept = digits.mutable_str();
  kept.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  // "0x" is stripped only after leading white space, and inner white space is then dropped: " 0x
  // de ad" gives "dead", two bytes.
  if (text.substr(start, 2) == "0x" || text.substr(start, 2) == "0X") start += 2;
  for (char c : text.substr(start)) {
    if (!std::isspace(static_cast<unsigned char>(c))) kept.push_back(c);
  }
  // An empty digit string or an odd count gives nullopt.
  if (kept.empty() || kept.size() % 2 != 0) return std::nullopt;
  SecretBytes bytes(kept.size() / 2);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    int v = quillory::hex_digit(kept[i]);
    if (v < 0) return std::nullopt;
    // Two digits fill each byte, and the 8-bit cast drops whatever the byte held before; "a5"
    // gives 0x0a after the first digit, then 0xa5.
    bytes[i / 2] = static_cast<std::uint8_t>((bytes[i / 2] << 4) | v);
  }
  return bytes;
}

}  // namespace quillory::cli
