#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

namespace quillory::keys {

const std::array<std::string_view, 2048>& bip39_english();

// A checked English mnemonic: its words joined by single spaces, and how many there are.
struct Mnemonic {
  SecretString sentence;
  std::size_t word_count = 0;
};

// 16 to 32 bytes (a multiple of 4) of entropy to its mnemonic. Fails with
// "entropy was not between 128-256 bits or not a multiple of 32 bits: {n} bits".
Result<Mnemonic> mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// Reads a mnemonic whose words are separated by any white space. The words must be exact list
// words (lower case) and carry a valid checksum; the failure texts are BIP39's own.
Result<Mnemonic> parse_mnemonic(std::string_view text);

// The 64-byte BIP39 seed: PBKDF2-HMAC-SHA512, 2048 rounds, salt "mnemonic" + passphrase.
SecretBytes mnemonic_to_seed(const Mnemonic& mnemonic, std::string_view passphrase = {});

}  // namespace quillory::keys
