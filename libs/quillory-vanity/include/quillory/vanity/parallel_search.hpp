#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "quillory/result.hpp"
#include "quillory/vanity/key_document.hpp"
#include "quillory/vanity/pbkdf2_lanes.hpp"
#include "quillory/vanity/prefix.hpp"

// The phrase search on every core: one thread per core, each walking its own random entropy
// range; the first match is verified once and handed over once.
namespace quillory::vanity {

struct SearchProgress {
  std::uint64_t attempts = 0;  // all threads together
  double seconds = 0;
  double rate = 0;  // attempts per second
};

struct SearchOptions {
  PrefixMasks masks;
  unsigned threads = 1;
  std::uint64_t max_attempts = 0;        // 0: no limit
  const Pbkdf2Kernel* kernel = nullptr;  // null: the widest this processor runs
  double progress_interval_seconds = 1.0;
};

struct SearchOutcome {
  enum class Kind { match, limit, stopped } kind = Kind::stopped;
  std::uint64_t attempts = 0;
  double seconds = 0;
  std::optional<VerifiedMatch> match;
};

// Runs until a verified match, the attempt limit (never overshot) or `stop`. `on_progress` is
// called on the calling thread about every progress interval. Fails with the random source's
// message, kEntropyExhaustedMessage, kVerificationFailedMessage or "Invalid mnemonic search
// state." (a derivation refused a key).
Result<SearchOutcome> run_mnemonic_search(
    const SearchOptions& options, const std::atomic<bool>& stop,
    const std::function<void(const SearchProgress&)>& on_progress);

// Masks no address matches, for measuring the search rate.
PrefixMasks unmatchable_masks();

}  // namespace quillory::vanity
