/*
 * Runs MnemonicSearch on several threads, each from its own random start, with one shared attempt
 * budget. The search ends at the first match or failure. The calling thread polls every 20 ms,
 * reports progress, and joins the threads. It then checks any match again through
 * verify_mnemonic_match before returning. With no match and no failure, the outcome is "stopped"
 * when the stop flag is set and "limit" otherwise.
 */
#include "quillory/vanity/parallel_search.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quillory/random.hpp"
#include "quillory/secret.hpp"
#include "quillory/vanity/mnemonic_search.hpp"

namespace quillory::vanity {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kInvalidStateMessage = "Invalid mnemonic search state.";

// What the threads share: the attempt budget, the end flag and the first match or failure.
class SharedSearch {
 public:
  // A max_attempts of 0 means no budget: reserve then grants whatever is asked.
  explicit SharedSearch(std::uint64_t max_attempts)
      : remaining_(max_attempts), limited_(max_attempts > 0) {}

  // How many candidates a thread may test next (0: the budget is spent or the search ended).
  std::size_t reserve(std::size_t wanted) {
    if (finished_.load()) return 0;
    if (!limited_) return wanted;
    // A compare-and-swap loop: it takes min(left, wanted), and on failure compare_exchange_weak
    // reloads `left` and retries. For example, with left = 5 and wanted = 8 it takes 5, and later
    // calls get 0.
    std::uint64_t left = remaining_.load();
    while (left > 0) {
      std::uint64_t take = std::min<std::uint64_t>(left, wanted);
      if (remaining_.compare_exchange_weak(left, left - take))
        return static_cast<std::size_t>(take);
    }
    return 0;
  }
  // Gives back candidates reserved but not tested (a batch that stopped at a match).
  void release(std::size_t unused) {
    // Returned candidates go back into the shared budget so other threads can test them; with no
    // budget this does nothing.
    if (limited_) remaining_ += unused;
  }
  void count(std::size_t tested) { attempts_ += tested; }
  std::uint64_t attempts() const { return attempts_.load(); }

  // The first call wins; later matches and failures are dropped (and wiped by their thread).
  void finish_with_match(const Entropy& entropy, const std::string& address) {
    // finished_.exchange picks the single winner, and the mutex keeps the winner's field writes
    // apart from a loser's call.
    std::lock_guard lock(mutex_);
    if (finished_.exchange(true)) return;
    match_ = entropy;
    match_address_ = address;
    matched_ = true;
  }
  void finish_with_failure(std::string message) {
    std::lock_guard lock(mutex_);
    if (finished_.exchange(true)) return;
    failure_ = std::move(message);
  }
  bool finished() const { return finished_.load(); }

  // These plain fields are read only after every thread has been joined, which orders the reads
  // after the winner's writes.
  bool matched() const { return matched_; }
  const Entropy& match() const { return match_; }
  const std::string& match_address() const { return match_address_; }
  const std::optional<std::string>& failure() const { return failure_; }
  ~SharedSearch() { secure_zero(match_.data(), match_.size()); }

 private:
  std::atomic<std::uint64_t> remaining_;
  bool limited_;
  std::atomic<std::uint64_t> attempts_{0};
  std::atomic<bool> finished_{false};
  std::mutex mutex_;
  bool matched_ = false;
  Entropy match_{};
  std::string match_address_;
  std::optional<std::string> failure_;
};

// Each thread draws its own random start, so threads walk separate ranges with high probability.
// If the random source fails, the whole search ends.
void search_thread(const SearchOptions& options, const Pbkdf2Kernel& kernel,
                   const std::atomic<bool>& stop, SharedSearch& shared) {
  Entropy start{};
  if (auto drawn = random_bytes(start); !drawn.ok()) {
    shared.finish_with_failure(drawn.message());
    return;
  }
  MnemonicSearch search(options.masks, kernel);
  search.start(start);
  // The start was copied into the search, so this local copy is wiped at once.
  secure_zero(start.data(), start.size());
  while (!stop.load()) {
    // Asking for exactly search.lanes() lets each batch fill the kernel's lanes.
    std::size_t budget = shared.reserve(search.lanes());
    if (budget == 0) return;
    BatchResult batch = search.batch(budget);
    shared.count(batch.tested);
    // The candidates a batch did not test, after a match or failure, are returned to the budget.
    shared.release(budget - batch.tested);
    switch (batch.status) {
      case BatchStatus::no_match:
        break;
      case BatchStatus::match:
        // If another thread has already finished, this match is dropped.
        shared.finish_with_match(search.match_entropy(), search.match_address());
        return;
      case BatchStatus::exhausted:
        shared.finish_with_failure(std::string(kEntropyExhaustedMessage));
        return;
      case BatchStatus::failed:
        shared.finish_with_failure(std::string(kInvalidStateMessage));
        return;
    }
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

SearchProgress progress_of(const SharedSearch& shared, Clock::time_point start) {
  SearchProgress progress;
  progress.attempts = shared.attempts();
  progress.seconds = seconds_since(start);
  // The rate is 0 when no time has elapsed yet, which avoids dividing by zero.
  progress.rate =
      progress.seconds > 0 ? static_cast<double>(progress.attempts) / progress.seconds : 0;
  return progress;
}

}  // namespace

// No address can start with a digit at a position that allows none, so a search with these masks
// ends only by stop, budget or failure.
PrefixMasks unmatchable_masks() {
  PrefixMasks masks;
  masks.length = 1;  // one position that allows no digit
  return masks;
}

Result<SearchOutcome> run_mnemonic_search(
    const SearchOptions& options, const std::atomic<bool>& stop,
    const std::function<void(const SearchProgress&)>& on_progress) {
  // A kernel given in the options overrides the detected best one.
  const Pbkdf2Kernel& kernel = options.kernel ? *options.kernel : best_pbkdf2_kernel();
  SharedSearch shared(options.max_attempts);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  // At least one thread runs; each decrements `running` on exit, and the polling loop below waits
  // for zero.
  std::atomic<unsigned> running{std::max(1u, options.threads)};
  for (unsigned i = 0; i < std::max(1u, options.threads); ++i) {
    // The lambda captures locals by reference; this holds because every thread is joined before
    // the function returns.
    threads.emplace_back([&] {
      search_thread(options, kernel, stop, shared);
      --running;
    });
  }
  const auto interval = std::chrono::duration<double>(options.progress_interval_seconds);
  // The first report comes one interval after the start. Advancing by the interval rather than
  // from now keeps reports on schedule, and a late loop catches up with reports 20 ms apart.
  auto next_report = start + std::chrono::duration_cast<Clock::duration>(interval);
  while (running.load() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Threads finish the batch in hand after a stop; the caller hears nothing more from then on.
    if (on_progress && !stop.load() && Clock::now() >= next_report) {
      on_progress(progress_of(shared, start));
      next_report += std::chrono::duration_cast<Clock::duration>(interval);
    }
  }
  for (auto& thread : threads) thread.join();

  SearchOutcome outcome;
  outcome.attempts = shared.attempts();
  outcome.seconds = seconds_since(start);
  // At most one of a failure and a match is recorded, because only the first finish call is kept.
  if (shared.failure()) return fail(*shared.failure());
  if (shared.matched()) {
    // The match is derived again through the wallet import before it is reported.
    auto verified = verify_mnemonic_match(shared.match(), options.masks, shared.match_address());
    if (!verified.ok()) return verified.error();
    outcome.kind = SearchOutcome::Kind::match;
    outcome.match = std::move(*verified);
  } else {
    // With no match and no failure, the threads ended either because stop was set or because the
    // budget ran out.
    outcome.kind = stop.load() ? SearchOutcome::Kind::stopped : SearchOutcome::Kind::limit;
  }
  return outcome;
}

}  // namespace quillory::vanity
