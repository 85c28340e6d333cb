/*
 * Finds a mnemonic phrase whose address begins with a given prefix, or measures the search rate
 * for a set number of seconds. `run` parses the words, fills in a default thread count and then
 * hands off to `search` or `benchmark`. Both call `vanity::run_mnemonic_search` with a stop flag.
 * `search` uses the global flag, which SIGINT or SIGTERM sets while the search runs. `benchmark`
 * uses a local flag that a timer thread sets. Progress and messages go to standard error, so
 * standard output carries only the result.
 */
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "command_group.hpp"
#include "quillory/vanity/parallel_search.hpp"
#include "quillory/vanity/prefix.hpp"

namespace quillory::cli {

namespace {

constexpr const char* kUsage =
    "quillory-cli vanity PREFIX [--insensitive] [--threads N]\n"
    "       quillory-cli vanity --benchmark SECONDS [--threads N]";

// The flag is global because a signal handler cannot capture state. `search` resets it before each
// run.
std::atomic<bool> g_stop{false};
// A lock-free atomic is required for a write from a signal handler to be well defined.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void stop_on_signal(int) { g_stop = true; }

struct Arguments {
  std::string prefix;
  bool insensitive = false;
  // Zero means `--threads` was not given, and `run` then replaces it with `default_threads()`.
  unsigned threads = 0;
  double benchmark_seconds = 0;
};

// The whole text must be consumed, so "4x" fails. The value must lie strictly between 0 and 1e7,
// and text `stod` cannot parse throws and returns false.
bool parse_positive(const std::string& text, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(text, &used);
    return used == text.size() && out > 0 && out < 1e7;
  } catch (const std::exception&) {
    return false;
  }
}

// A flag with a missing or unparsable value falls through to the final branch, because it starts
// with "--", and fails. So does a second positional word. A benchmark must have no prefix, and a
// search must have one.
bool parse_arguments(const std::vector<std::string>& args, Arguments& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    double number = 0;
    if (a == "--insensitive") {
      out.insensitive = true;
    } else if ((a == "--threads" || a == "--benchmark") && i + 1 < args.size() &&
               parse_positive(args[i + 1], number)) {
      if (a == "--threads") {
        // The value must be a whole number: "2.5" fails because 2.5 differs from
        // `static_cast<unsigned>(2.5)`, which is 2.
        if (number != static_cast<unsigned>(number) || number > 1024) return false;
        out.threads = static_cast<unsigned>(number);
      } else {
        out.benchmark_seconds = number;
      }
      ++i;
    } else if (a.rfind("--", 0) != 0 && out.prefix.empty()) {
      out.prefix = a;
    } else {
      return false;
    }
  }
  return out.benchmark_seconds > 0 ? out.prefix.empty() : !out.prefix.empty();
}

// `hardware_concurrency` may return 0 when it cannot tell, so at least one thread is used.
unsigned default_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

void print_progress(const vanity::SearchProgress& progress) {
  std::fprintf(stderr, "\r%llu candidates, %.0f/s, %.0f s",
               static_cast<unsigned long long>(progress.attempts), progress.rate, progress.seconds);
  std::fflush(stderr);
}

int benchmark(const Arguments& args) {
  vanity::SearchOptions options;
  // Masks that never match keep the search from ending early, so it runs until the timer sets
  // `stop`.
  options.masks = vanity::unmatchable_masks();
  options.threads = args.threads;
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(args.benchmark_seconds));
    stop = true;
  });
  auto outcome = vanity::run_mnemonic_search(options, stop, {});
  // The timer captures `args` and `stop` by reference, so it is joined before they go out of
  // scope.
  timer.join();
  if (!outcome.ok()) return fail_with(outcome.message());
  // Guards against dividing by zero when no time was measured.
  double rate =
      outcome->seconds > 0 ? static_cast<double>(outcome->attempts) / outcome->seconds : 0;
  std::cout << "{\"candidatesPerSecond\": " << rate << ", \"threads\": " << args.threads << "}\n";
  return 0;
}

int search(const Arguments& args) {
  auto masks = vanity::compile_prefix(args.prefix, args.insensitive);
  if (!masks.ok()) return fail_with(masks.message());
  if (auto expected = vanity::expected_vanity_attempts(args.prefix, args.insensitive))
    std::fprintf(stderr, "about %.3g candidates expected, %u threads, %s lanes\n", *expected,
                 args.threads, std::string(vanity::best_pbkdf2_kernel().name).c_str());
  vanity::SearchOptions options;
  options.masks = *masks;
  options.threads = args.threads;
  g_stop = false;
  // The previous handlers are kept and put back after the search, so later signals act as they did
  // before.
  auto previous_int = std::signal(SIGINT, stop_on_signal);
  auto previous_term = std::signal(SIGTERM, stop_on_signal);
  auto outcome = vanity::run_mnemonic_search(options, g_stop, print_progress);
  std::signal(SIGINT, previous_int);
  std::signal(SIGTERM, previous_term);
  std::fprintf(stderr, "\n");
  if (!outcome.ok()) return fail_with(outcome.message());
  // A search stopped by a signal, without a match, exits through `fail_with`.
  if (outcome->kind != vanity::SearchOutcome::Kind::match) return fail_with("Search stopped.");
  std::fprintf(stderr, "found %s after %llu candidates\n", outcome->match->pkh.c_str(),
               static_cast<unsigned long long>(outcome->attempts));
  std::cout << outcome->match->key_document.str() << "\n";
  return 0;
}

int run(const std::vector<std::string>& words) {
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "help")) {
    std::cout << "usage: " << kUsage << "\n";
    return 0;
  }
  Arguments args;
  if (!parse_arguments(words, args)) return usage_error(kUsage);
  if (args.threads == 0) args.threads = default_threads();
  return args.benchmark_seconds > 0 ? benchmark(args) : search(args);
}

}  // namespace

CommandGroup vanity_group() {
  return {"vanity", "custom addresses: search for a phrase whose address starts with a prefix",
          run};
}

}  // namespace quillory::cli
