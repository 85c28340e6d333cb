#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/scalar.hpp"
#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// Input and output shared by the key, sign, verify and shamir command groups.
namespace quillory::cli {

// All of standard input, held as a secret (it may be a phrase or a private key).
Result<SecretString> read_stdin_secret();

// A file (or "-" for standard input) of at most max_bytes.
Result<std::vector<std::uint8_t>> read_file_at_most(const std::string& path, std::size_t max_bytes);
// A file that holds secrets (a key file), read into a buffer that wipes itself.
Result<SecretBytes> read_secret_file(const std::string& path, std::size_t max_bytes);

// Writes a public file (mode 0644) through the core's atomic writer: "cannot write PATH".
Status write_public_file(const std::string& path, std::span<const std::uint8_t> bytes);

// The private key of a phrase or zprv text (the key import's rules and messages).
Result<chain::cheetah::Scalar> private_key_from_key_text(std::string_view text);

// The message bytes of "-m TEXT" or "--message-file FILE" (at most 16 MiB), consuming the option.
Result<std::vector<std::uint8_t>> take_message_bytes(std::vector<std::string>& args);

// Value of "--name VALUE" in args, removing both words; nullopt when absent.
std::optional<std::string> take_option(std::vector<std::string>& args, std::string_view name);

// Even-length hexadecimal with an optional "0x" and white space anywhere; nullopt otherwise.
std::optional<SecretBytes> from_hex(std::string_view text);

}  // namespace quillory::cli
