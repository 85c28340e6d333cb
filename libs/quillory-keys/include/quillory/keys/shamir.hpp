#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillory/result.hpp"
#include "quillory/secret.hpp"

// Shamir backup shares of a 64-byte coil over GF(2^8) (AES polynomial, 0x1B).
namespace quillory::keys::shamir {

enum class ShamirError {
  BadParams,
  Rng,
  Share,
  Mismatch,
  DuplicateShare,
  NotEnough,
  Reconstruction
};

std::string_view error_name(ShamirError error);

inline constexpr std::size_t kCoilSize = 64;
inline constexpr std::size_t kShareSize = 76;
inline constexpr int kMaxShares = 16;

std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b);
std::uint8_t gf_inverse(std::uint8_t a);  // 0 maps to 0

// A decoded share; `values` is secret material.
struct Share {
  std::uint8_t threshold = 0;
  std::uint8_t total = 0;
  std::uint8_t index = 0;
  std::array<std::uint8_t, 4> secret_id{};
  SecretBytes values;
};

// Reads one share text (surrounding white space ignored); any fault is ShamirError::Share.
Result<Share> decode_share(std::string_view text);

// Splits with the coefficients taken, polynomial by polynomial, from `random`. Errors carry the
// bare error name.
Result<std::vector<std::string>> split_coil(std::span<const std::uint8_t> coil, int k, int n,
                                            std::span<const std::uint8_t> random);
Result<SecretBytes> combine_shares(const std::vector<std::string>& texts);

// The user-facing forms: "coil must be 64 bytes", "need {count} random bytes for k={k}",
// "split failed: {name}", "combine failed: {name}".
Result<std::vector<std::string>> shamir_split_coil(std::span<const std::uint8_t> coil, int k, int n,
                                                   std::span<const std::uint8_t> random);
Result<SecretBytes> shamir_combine_shares(const std::vector<std::string>& texts);

}  // namespace quillory::keys::shamir
