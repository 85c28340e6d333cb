#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quillory/vanity/pbkdf2_lanes.hpp"
#include "quillory/vanity/prefix.hpp"

// The phrase search of one thread: candidate k is the 24-word phrase of entropy E0 + k (a
// big-endian 256-bit counter), with an empty passphrase. Candidates are derived a vector's
// lanes at a time; every secret of a candidate is wiped before the next batch.
namespace quillory::vanity {

using Entropy = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kEntropyExhaustedMessage =
    "Mnemonic entropy range exhausted. Start a fresh search.";

enum class BatchStatus { no_match = 0, match = 1, exhausted = 2, failed = 3 };

struct BatchResult {
  BatchStatus status = BatchStatus::no_match;
  std::size_t tested = 0;
};

// entropy += 1; false when it wrapped past 2^256 - 1.
bool increment_entropy(Entropy& entropy);

// The address of one candidate, derived the straightforward way (libsodium's PBKDF2, one
// candidate at a time): the reference the lane search is measured and tested against.
std::string reference_candidate_address(const Entropy& entropy);

class MnemonicSearch {
 public:
  MnemonicSearch(const PrefixMasks& masks, const Pbkdf2Kernel& kernel);
  ~MnemonicSearch();
  MnemonicSearch(const MnemonicSearch&) = delete;
  MnemonicSearch& operator=(const MnemonicSearch&) = delete;

  // Starts at E0 = `start`; the caller wipes its copy.
  void start(const Entropy& start);
  // Tests up to min(limit, lanes) further candidates in order and stops at the first match.
  BatchResult batch(std::size_t limit);
  std::size_t lanes() const { return kernel_.lanes; }

  // After a match: its entropy and the address the search computed for it.
  const Entropy& match_entropy() const { return match_; }
  const std::string& match_address() const { return match_address_; }

  void clear();

 private:
  PrefixMasks masks_;
  Pbkdf2Kernel kernel_;
  Entropy next_{};
  Entropy match_{};
  std::string match_address_;
  bool exhausted_ = false;
};

}  // namespace quillory::vanity
