#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillory/result.hpp"

// What a custom address must start with: per position, the set of base58 digits allowed there.
namespace quillory::vanity {

inline constexpr std::string_view kBase58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
inline constexpr std::size_t kMaxPrefix = 55;  // p^5 - 1 has 55 base58 digits

inline constexpr std::string_view kPrefixLengthMessage = "Use a prefix of 1 to 55 characters.";
inline constexpr std::string_view kPrefixImpossibleMessage =
    "This prefix cannot match. Exact mode uses Base58 (no 0, O, I, or l); insensitive mode also "
    "accepts their equivalents.";

// Two words per position (digits 0..31, then 32..57): bit d mod 32 set when digit d may stand
// there. Positions past `length` are zero. The GPU reads the same words.
struct PrefixMasks {
  std::array<std::uint32_t, 2 * kMaxPrefix> words{};
  std::size_t length = 0;

  bool allows(std::size_t position, int digit) const {
    return (words[2 * position + digit / 32] >> (digit % 32) & 1u) != 0;
  }
};

// Whether prefix character `wanted` accepts alphabet character `candidate`. Exact: the same
// character. Insensitive: equal once both are lower-cased and 4 8 3 0 5 7 2 read as a b e o s t
// z; besides, 1 and i, 1 and l accept each other (i and l do not).
bool prefix_char_accepts(char wanted, char candidate, bool insensitive);

// The prefix's masks; fails with kPrefixLengthMessage (empty, over 55 bytes) or
// kPrefixImpossibleMessage (some position accepts no digit, non-ASCII bytes included).
Result<PrefixMasks> compile_prefix(std::string_view prefix, bool insensitive);

// Whether the address text (as chain::to_b58 writes it) starts with an allowed digit at every
// prefix position.
bool address_matches(const PrefixMasks& masks, std::string_view address);

// The average number of candidates before an address matches: p^5 over the number of
// addresses that match. Null for an empty, too long or impossible prefix (surrounding white
// space trimmed).
std::optional<double> expected_vanity_attempts(std::string_view prefix, bool insensitive);

}  // namespace quillory::vanity
