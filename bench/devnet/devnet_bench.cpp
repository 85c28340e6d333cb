// The devnet's validation speed. A block of 1,000 single-input payments is validated and
// committed, and beside it, in the same run, the bare cost of its 1,000 signature
// verifications: the ratio of the two is what validation costs beyond cryptography.
#include <benchmark/benchmark.h>

#include <cstdlib>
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

void BM_ValidateAndCommitBlockOf1000Payments(benchmark::State& state) {
  const auto& w = workload();
  for (auto _ : state) {
    state.PauseTiming();
    const auto dir = fresh_dir();
    std::filesystem::remove(dir);
    auto ledger = w.ledger_copy(dir);
    state.ResumeTiming();
    for (const auto& jam : w.payments) {
      if (!ledger->submit(jam).accepted) state.SkipWithError("a payment was refused");
    }
    const auto block = ledger->produce_block(1);
    if (block.tx_ids.size() != kPayments) state.SkipWithError("the block is not whole");
    state.PauseTiming();
    ledger.reset();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_ValidateAndCommitBlockOf1000Payments)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same block's signatures, verified bare: key hash check and Schnorr verification.
void BM_Bare1000SignatureVerifications(benchmark::State& state) {
  const auto& w = workload();
  std::vector<std::pair<chain::PkhSignatureEntry, chain::Digest>> checks;
  for (const auto& jam : w.payments) {
    auto s = decode_submission(jam);
    for (const auto& entry : s->tx.spends.items) {
      const auto& spend = std::get<chain::SpendV1>(entry.spend);
      const auto hash = chain::signature_hash(*s->arena, spend.seeds, spend.fee);
      for (const auto& sig : spend.witness.signatures.items) checks.push_back({sig, hash});
    }
  }
  for (auto _ : state) {
    for (const auto& [entry, hash] : checks) {
      if (!chain::cheetah::verify_pkh_entry(entry, hash)) state.SkipWithError("bad signature");
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(checks.size()));
}
BENCHMARK(BM_Bare1000SignatureVerifications)->Unit(benchmark::kMillisecond)->Iterations(3);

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
