// The devnet's validation speed. A block of 1,000 single-input payments is validated and
// committed, and beside it, in the same run, the bare cost of its 1,000 signature
// verifications: the ratio of the two is what validation costs beyond cryptography.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/devnet/ledger.hpp"
#include "quillory/devnet/testkit.hpp"

namespace {

using namespace quillory;
using namespace quillory::devnet;

constexpr std::size_t kPayments = 1000;
constexpr uint64_t kNock = 65536;

std::filesystem::path fresh_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devnet-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

// A genesis ledger crediting 1,000 keys, and one signed payment from each of them.
struct Workload {
  std::filesystem::path genesis_dir = fresh_dir();
  std::vector<std::vector<uint8_t>> payments;

  Workload() {
    std::vector<testkit::Key> keys;
    LedgerSettings settings;
    settings.data_dir = genesis_dir;
    for (std::size_t i = 0; i < kPayments; ++i) {
      keys.push_back(testkit::test_key(100 + i));
      settings.genesis.push_back({keys.back().address, 100 * kNock});
    }
    auto ledger = Ledger::open(settings).value();
    const auto to = chain::lock_root(*single_key_lock(testkit::test_key(99).address));
    for (const auto& key : keys) {
      const auto note = ledger->notes_of(key.address).front();
      auto plan = testkit::payment(note.note_jam, note.assets, key, to, kNock, 0);
      plan.fee = *testkit::minimum_fee(std::span(&plan, 1));
      plan.outputs[1].gift -= plan.fee;
      payments.push_back(testkit::build(std::span(&plan, 1))->jam);
    }
  }
  ~Workload() { std::filesystem::remove_all(genesis_dir); }

  // A copy of the genesis ledger to spend from.
  std::unique_ptr<Ledger> ledger_copy(const std::filesystem::path& dir) const {
    std::filesystem::copy(genesis_dir, dir, std::filesystem::copy_options::recursive);
    LedgerSettings settings;
    settings.data_dir = dir;
    return Ledger::open(settings).value();
  }
};

const Workload& workload() {
  static const Workload w;
  return w;
}

// CPU seconds of this process: the machine is shared, so wall time says little.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Submits every payment to a fresh copy of the genesis ledger and commits them as one block;
// returns the CPU time of that alone (copying and removing the ledger are not counted).
double block_seconds(const Workload& w, benchmark::State& state) {
  const auto dir = fresh_dir();
  std::filesystem::remove(dir);
  auto ledger = w.ledger_copy(dir);
  const double start = cpu_seconds();
  for (const auto& jam : w.payments) {
    if (!ledger->submit(jam).accepted) state.SkipWithError("a payment was refused");
  }
  const auto block = ledger->produce_block(1);
  const double elapsed = cpu_seconds() - start;
  if (block.tx_ids.size() != kPayments) state.SkipWithError("the block is not whole");
  ledger.reset();
  std::filesystem::remove_all(dir);
  return elapsed;
}

using SignatureChecks = std::vector<std::pair<chain::PkhSignatureEntry, chain::Digest>>;

// The block's signatures with the hash each one signs.
SignatureChecks signature_checks(const Workload& w) {
  SignatureChecks checks;
  for (const auto& jam : w.payments) {
    auto s = decode_submission(jam);
    for (const auto& entry : s->tx.spends.items) {
      const auto& spend = std::get<chain::SpendV1>(entry.spend);
      const auto hash = chain::signature_hash(*s->arena, spend.seeds, spend.fee);
      for (const auto& sig : spend.witness.signatures.items) checks.push_back({sig, hash});
    }
  }
  return checks;
}

// The same signatures verified bare: key hash check and Schnorr verification, nothing else.
double bare_seconds(const SignatureChecks& checks, benchmark::State& state) {
  const double start = cpu_seconds();
  for (const auto& [entry, hash] : checks) {
    if (!chain::cheetah::verify_pkh_entry(entry, hash)) state.SkipWithError("bad signature");
  }
  return cpu_seconds() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The block and its bare verifications, measured in alternating rounds (the order flips each
// round, so that a change of load between the two halves of a round does not favour one), and
// the median of the per-round ratios: the one figure that means something on a loaded machine.
void BM_BlockAgainstItsBareVerifications(benchmark::State& state) {
  constexpr int kRounds = 7;
  const auto& w = workload();
  const auto checks = signature_checks(w);
  if (checks.size() != kPayments) state.SkipWithError("one signature per payment expected");
  std::vector<double> blocks, bares, ratios;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double block = 0, bare = 0;
      if (round % 2 == 0) {
        block = block_seconds(w, state);
        bare = bare_seconds(checks, state);
      } else {
        bare = bare_seconds(checks, state);
        block = block_seconds(w, state);
      }
      blocks.push_back(block);
      bares.push_back(bare);
      ratios.push_back(block / bare);
    }
  }
  state.counters["block_ms"] = median(blocks) * 1e3;
  state.counters["bare_ms"] = median(bares) * 1e3;
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["block_tx_per_s"] = static_cast<double>(kPayments) / median(blocks);
}
BENCHMARK(BM_BlockAgainstItsBareVerifications)->Unit(benchmark::kMillisecond)->Iterations(1);

// Validation alone, every rule, against notes held in memory: transactions per second.
class MemoryNotes : public NoteLookup {
 public:
  explicit MemoryNotes(Ledger& ledger, const std::vector<std::vector<uint8_t>>& payments) {
    for (const auto& jam : payments) {
      auto s = decode_submission(jam);
      for (const auto& entry : s->tx.spends.items) {
        auto q = ledger.database().prepare(
            "SELECT origin_page, assets FROM notes WHERE first=?1 AND last=?2");
        q.bind(1, chain::to_b58(entry.name.first)).bind(2, chain::to_b58(entry.name.last));
        if (q.step()) {
          notes_[key(entry.name)] = {entry.name, q.u64(0), q.u64(1)};
          q.reset();
        }
      }
    }
  }
  std::optional<LedgerNote> unspent(const chain::Name& name) const override {
    auto it = notes_.find(key(name));
    if (it == notes_.end()) return std::nullopt;
    return it->second;
  }
  bool reserved(const chain::Name&) const override { return false; }
  bool exists(const chain::Name& name) const override { return notes_.contains(key(name)); }

 private:
  static std::pair<std::array<uint64_t, 5>, std::array<uint64_t, 5>> key(const chain::Name& n) {
    return {n.first.limbs, n.last.limbs};
  }
  std::map<std::pair<std::array<uint64_t, 5>, std::array<uint64_t, 5>>, LedgerNote> notes_;
};

void BM_ValidateTransaction(benchmark::State& state) {
  const auto& w = workload();
  const auto dir = fresh_dir();
  std::filesystem::remove(dir);
  auto ledger = w.ledger_copy(dir);
  const MemoryNotes notes(*ledger, w.payments);
  const ValidationContext context{1, 0, true, true};
  std::size_t i = 0;
  for (auto _ : state) {
    auto s = decode_submission(w.payments[i++ % w.payments.size()]);
    auto failures = check_structure(*s);
    auto more = check_context(*s, notes, context);
    auto outputs = transaction_outputs(*s);
    auto block = check_block(*s, outputs, notes, context);
    if (!failures.empty() || !more.empty() || !block.empty()) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations());
  ledger.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ValidateTransaction)->Unit(benchmark::kMicrosecond);

}  // namespace
