// Timing loops of the transaction engine under a JavaScript engine, for
// bench/quillory-tx/wasm_vs_native.cjs: the same payment from the same 10,000 notes as the
// native tx_bench (bench/quillory-tx/workload.hpp). A benchmark module only: never part of the
// interface's bundle.
#include <emscripten/bind.h>

#include <chrono>
#include <string>

#include "bench_error.hpp"
#include "quillory/tx/engine.hpp"
#include "quillory/tx/planner.hpp"
#include "workload.hpp"

namespace {

using namespace quillory;

// Milliseconds per operation over `iterations` runs: "plan" plans the payment from the notes
// already read, "create_and_sign" reads the notes, plans and signs, as the wallet does.
double benchmark(const std::string& what, int iterations) {
  const auto& owner = tx::bench::owner();
  chain::Arena arena;
  auto notes = tx::parse_notes(arena, tx::bench::wallet_of_10k());
  if (!notes) bench::throw_error(notes.message());
  tx::PlanRequest request;
  request.signer = owner.pkh;
  request.refund = tx::payment_to(arena, owner.pkh, 0, false);
  request.payments = {
      tx::payment_to(arena, tx::bench::payee().pkh, tx::bench::payment()[0].gift, false)};
  const auto recipients = tx::bench::payment();
  std::size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) {
    if (what == "plan") {
      auto plan = tx::plan_payment(arena, *notes, request);
      if (!plan) bench::throw_error(plan.message());
      sink += plan->inputs.size();
    } else if (what == "create_and_sign") {
      auto result = tx::create_and_sign_tx(owner.secret, owner.address, tx::bench::wallet_of_10k(),
                                           recipients, {});
      if (!result) bench::throw_error(result.message());
      sink += result->input_notes.size();
    } else {
      bench::throw_error("unknown benchmark " + what);
    }
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  if (sink == 0) bench::throw_error("nothing was planned");
  return elapsed.count() / iterations;
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillory_tx_bench) { emscripten::function("benchmark", &benchmark); }
