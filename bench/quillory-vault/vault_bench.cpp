// Unlock cost of the vault with the parameters every new vault gets (Argon2id, 128 MiB, three
// passes, one lane), and the peak resident memory it takes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "quillory/vault/vault.hpp"

namespace {

using namespace quillory;
using namespace quillory::vault;

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_UnlockDefaultParameters(benchmark::State& state) {
  const SecretString password("benchmark password");
  auto built = build_vault(password);
  if (!built) {
    state.SkipWithError(built.message().c_str());
    return;
  }
  (void)free_vault_key(built->vault_key);
  for (auto _ : state) {
    auto unlocked = unlock_vault(password, built->vault);
    if (!unlocked) {
      state.SkipWithError(unlocked.message().c_str());
      return;
    }
    (void)free_vault_key(unlocked->vault_key);
  }
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_UnlockDefaultParameters)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Reads use the key in the slot and never derive: they should cost microseconds.
void BM_GetWallets(benchmark::State& state) {
  auto built = build_vault(SecretString("pw"), KdfParams{64, 1, 1});
  for (auto _ : state) {
    auto listed = get_wallets(built->vault, built->vault_key);
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_GetWallets)->Unit(benchmark::kMicrosecond);

}  // namespace
