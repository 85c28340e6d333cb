/*
 * Shared Cheetah curve vectors for the tests. Helpers build a Point from six-word coordinates,
 * split big hex numbers into little-endian 64-bit words, and parse scalars from hex. The constants
 * are fixed master public keys, base58 point texts and addresses that tests compare their results
 * against.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quillory/chain/cheetah/curve.hpp"

namespace quillory::chain::cheetah::test {

// Wraps two six-word values as F6 coordinates and sets the Point's third field to false.
inline Point affine(std::array<uint64_t, 6> x, std::array<uint64_t, 6> y) {
  return {F6{x}, F6{y}, false};
}

// Little-endian 64-bit words of a big hexadecimal number.
inline std::vector<uint64_t> hex_words(std::string_view hex) {
  std::vector<uint64_t> words;
  // Walks from the end of the text in chunks of up to 16 digits, one chunk per word, so the first
  // word pushed is the least significant. For example, "1" followed by sixteen zeros gives {0, 1}.
  for (std::size_t end = hex.size(); end > 0;) {
    std::size_t start = end >= 16 ? end - 16 : 0;
    uint64_t word = 0;
    for (std::size_t i = start; i < end; ++i) {
      char c = hex[i];
      // Digits are read as '0'-'9' and lowercase 'a'-'f'.
      word = word * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    words.push_back(word);
    end = start;
  }
  return words;
}

// The result is dereferenced without a check, so callers must pass hex that scalar_from_hex
// accepts.
inline Scalar hex_scalar(std::string_view hex) { return *scalar_from_hex(hex); }

// The public keys of the two published phrases (master keys, no derivation).
inline Point v1_public_key() {
  return affine({3063707212790669374ULL, 16650799142407985076ULL, 16221217830853827061ULL,
                 4215100434379102443ULL, 2227116141419501256ULL, 8196183099398231084ULL},
                {1364805684177272521ULL, 13399998007637279893ULL, 15842187179811866452ULL,
                 4562057951804192900ULL, 5117677488403179981ULL, 5848829606516876439ULL});
}
inline constexpr std::string_view kV1PrivateKey =
    "41560f3726fdeb70346ed866e6376f34c1480e53268217859b49b9750c003d6b";
inline constexpr std::string_view kV1PointText =
    "319Um6cwqbJEVdB31gpcPjrS2LMYkw9V75BMiMNLtzKNKN3SGxR3AFwbNJDKJhvUuxBTmCheUuXxwfyJKQmGEguWkoheGj"
    "3D72cNXA9aCvCHvUyAS5XstdRpcV63wcFJyGbX";
inline constexpr std::string_view kV1Address =
    "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";
inline constexpr std::string_view kV0PointText =
    "2cPnE4Z9RevhTv9is9Hmc1amFubEFbUxzCV2Fxb9GxevJstV5VG92oYt6Sai3d3NjLFcsuVXSLx9hikMbD1agv9M267TV"
    "w3hV9MCpMfEnGo5LYtjJ7jPyHg8SERPjJRCWTgZ";
inline constexpr std::string_view kV0Address =
    "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";

}  // namespace quillory::chain::cheetah::test
