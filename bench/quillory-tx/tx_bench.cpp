// The transaction engine's speed: planning and signing a payment from a wallet of 10,000
// notes, signing a 100-spend file and merging two signed 100-spend files. The reference in
// the same run is one Schnorr signature over a spend's signature hash.
#include <benchmark/benchmark.h>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/tx/engine.hpp"
#include "quillory/tx/planner.hpp"
#include "tx_support.hpp"
#include "workload.hpp"

namespace {

using namespace quillory;
using tx::test::kNock;

// These inputs come from workload.hpp, so native and WebAssembly runs measure the same payment;
// test key 22, the cosigner, is used only for the 2-of-2 draft.
const auto& kOwner = tx::bench::owner();
const auto kCosigner = tx::test::test_key(22);
const auto& kPayee = tx::bench::payee();
using tx::bench::wallet_of_10k;
const std::vector<tx::Recipient> kPayment = tx::bench::payment();

void BM_ReferenceOneSignature(benchmark::State& state) {
  // The message is a fixed hash of the atom 42: only the cost of one signature matters, not what
  // it signs.
  const auto message = chain::hash_atom(42);
  for (auto _ : state) {
    benchmark::DoNotOptimize(chain::cheetah::sign_pkh_entry(kOwner.secret, message));
  }
}
BENCHMARK(BM_ReferenceOneSignature)->Unit(benchmark::kMillisecond);

void BM_PlanFrom10kNotes(benchmark::State& state) {
  chain::Arena arena;
  // The 10,000 notes are parsed from JSON once; the loop times only planning against the parsed
  // set.
  auto notes = tx::parse_notes(arena, wallet_of_10k()).value();
  tx::PlanRequest request;
  request.signer = kOwner.pkh;
  // The refund goes back to the owner and the single payment carries the amount from
  // tx::bench::payment(), which is 2,000 NOCK.
  request.refund = tx::payment_to(arena, kOwner.pkh, 0, false);
  request.payments = {tx::payment_to(arena, kPayee.pkh, kPayment[0].gift, false)};
  for (auto _ : state) {
    auto plan = tx::plan_payment(arena, notes, request);
    // A failed plan marks the benchmark as errored.
    if (!plan) state.SkipWithError(plan.message().c_str());
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_PlanFrom10kNotes)->Unit(benchmark::kMillisecond);

void BM_CreateAndSignFrom10kNotes(benchmark::State& state) {
  for (auto _ : state) {
    // Unlike BM_PlanFrom10kNotes, each iteration runs the whole path from the wallet's JSON text:
    // parsing, planning and signing.
    auto result =
        tx::create_and_sign_tx(kOwner.secret, kOwner.address, wallet_of_10k(), kPayment, {});
    if (!result) state.SkipWithError(result.message().c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CreateAndSignFrom10kNotes)->Unit(benchmark::kMillisecond);

// An unsigned draft spending 100 notes under a 2-of-2 lock of owner and cosigner: all of
// them swept to the payee.
const std::string& draft_of_100() {
  // The lambda runs only on the first call, and every later call returns the same string.
  static const std::string draft = [] {
    const tx::test::Key both[] = {kOwner, kCosigner};
    // The lock takes both keys with a threshold of 2, so every spend needs the owner's and the
    // cosigner's signatures; there are 100 notes of 100 NOCK each.
    const auto lock = devnet::testkit::pkh_lock(2, both);
    nlohmann::json list = nlohmann::json::array();
    for (uint64_t i = 0; i < 100; ++i)
      list.push_back(tx::test::note_json(lock, 100 * kNock, i, true));
    chain::Arena arena;
    auto notes = tx::parse_notes(arena, list.dump()).value();
    tx::PlanRequest request;
    request.signer = kOwner.pkh;
    request.cosigned = true;
    request.refund = tx::payment_to(arena, kOwner.pkh, 0, false);
    request.sweep = tx::payment_to(arena, kPayee.pkh, 0, false);
    auto plan = tx::plan_payment(arena, notes, request).value();
    // The plan's spends are wrapped with their base58 transaction id, then encoded, jammed and
    // base64-encoded, which is the text form sign_tx_jam reads.
    const chain::WalletTransaction wallet{chain::to_b58(chain::transaction_id(arena, plan.spends)),
                                          plan.spends};
    return chain::base64_encode(chain::jam(arena, chain::encode(arena, wallet)));
  }();
  return draft;
}

void BM_Sign100SpendFile(benchmark::State& state) {
  for (auto _ : state) {
    auto signed_tx = tx::sign_tx_jam(kOwner.secret, draft_of_100());
    // Any count other than 100 signed spends is reported as an error.
    if (!signed_tx || signed_tx->spends_signed != 100) state.SkipWithError("not all signed");
    benchmark::DoNotOptimize(signed_tx);
  }
}
BENCHMARK(BM_Sign100SpendFile)->Unit(benchmark::kMillisecond);

void BM_Merge100SpendFiles(benchmark::State& state) {
  // The same draft is signed separately by the owner and by the cosigner, and both files are
  // decoded from base64 before the loop, so only the merge is timed.
  const auto a = chain::base64_decode(tx::sign_tx_jam(kOwner.secret, draft_of_100())->base64_tx);
  const auto b = chain::base64_decode(tx::sign_tx_jam(kCosigner.secret, draft_of_100())->base64_tx);
  for (auto _ : state) {
    auto merged = tx::merge_signed_tx(*a, *b);
    if (!merged) state.SkipWithError(merged.message().c_str());
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_Merge100SpendFiles)->Unit(benchmark::kMillisecond);

}  // namespace
