// The planner's choices on small wallets: which notes, which fee, which outputs.
#include "quillory/tx/planner.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/fee.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/tx/engine.hpp"
#include "quillory/tx/fee.hpp"
#include "tx_support.hpp"

namespace quillory::tx {
namespace {

// Fees run to about a dozen NOCK per transaction; amounts are in units of 100 NOCK.
constexpr uint64_t kNock = test::kNock * 100;
using test::wallet_notes;

const auto kOwner = test::test_key(1);
const auto kPayee = test::test_key(2);
const auto kOther = test::test_key(3);

// The decoded transaction is kept beside the engine's result so tests can inspect the spends and
// seeds that were actually produced.
struct Planned {
  std::unique_ptr<chain::DecodedTransaction> tx;
  TransactionResult result;
};

Result<Planned> pay(const nlohmann::json& notes, std::vector<uint64_t> gifts,
                    std::optional<uint64_t> height = std::nullopt, bool private_outputs = false) {
  // Gifts alternate recipients: even indices pay kPayee and odd ones pay kOther. With one gift,
  // everything goes to kPayee.
  std::vector<Recipient> recipients;
  for (std::size_t i = 0; i < gifts.size(); ++i)
    recipients.push_back({(i % 2 ? kOther : kPayee).address, gifts[i]});
  auto result = create_and_sign_tx(kOwner.secret, kOwner.address, notes.dump(), recipients,
                                   {private_outputs, height});
  // Errors from signing or from decoding the signed text are passed through unchanged, so refusal
  // tests can read their messages.
  if (!result) return result.error();
  auto tx = chain::decode_transaction_text(result->base64_tx);
  if (!tx) return tx.error();
  return Planned{std::move(*tx), std::move(*result)};
}

// The names ("FIRST/LAST") of notes[i] for each index.
std::vector<std::string> names(const nlohmann::json& notes, std::vector<std::size_t> indices) {
  std::vector<std::string> out;
  for (auto i : indices)
    out.push_back(notes[i]["firstName"].get<std::string>() + "/" +
                  notes[i]["lastName"].get<std::string>());
  return out;
}

uint64_t spend_fee(const chain::DecodedTransaction& tx, std::size_t i) {
  // The fee recorded in spend i. It throws if that spend is not a SpendV1.
  return std::get<chain::SpendV1>(tx.spends.items[i].spend).fee;
}

struct SeedView {
  uint64_t gift;
  bool to_payee;
  bool carries_lock;
};
std::vector<SeedView> seeds_of(const chain::DecodedTransaction& tx) {
  // kPayee's lock root is built in a scratch arena only to compare each seed's lock_root against
  // it. Every other seed counts as change or as a payment to kOther.
  chain::Arena scratch;
  const auto payee_root = chain::lock_root(single_key_lock(scratch, kPayee.pkh));
  std::vector<SeedView> out;
  for (const auto& entry : tx.spends.items) {
    for (const auto& seed : std::get<chain::SpendV1>(entry.spend).seeds.items) {
      // carries_lock is true when the seed's note data has an entry under the lock key.
      const bool lock = std::any_of(seed.note_data.items.begin(), seed.note_data.items.end(),
                                    [](const auto& e) { return e.key == chain::kNoteDataLockKey; });
      out.push_back({seed.gift, seed.lock_root == payee_root, lock});
    }
  }
  return out;
}

TEST(Planner, OneNoteOfTenPaysOneWithChangeAndFeeFromIt) {
  const auto notes = wallet_notes(kOwner, {10 * kNock});
  auto planned = pay(notes, {kNock});
  ASSERT_TRUE(planned) << planned.message();
  // One 10-unit note pays one unit. The payee's seed holds exactly one unit and the change seed
  // holds 10 units - 1 unit - fee, so the whole fee comes out of the change.
  EXPECT_EQ(planned->result.input_notes, names(notes, {0}));
  auto seeds = seeds_of(*planned->tx);
  ASSERT_EQ(seeds.size(), 2u);
  const uint64_t fee = planned->result.fee_paid;
  EXPECT_EQ(spend_fee(*planned->tx, 0), fee);
  uint64_t to_payee = 0, change = 0;
  for (const auto& s : seeds) (s.to_payee ? to_payee : change) += s.gift;
  EXPECT_EQ(to_payee, kNock);
  EXPECT_EQ(change, 10 * kNock - kNock - fee);
}

TEST(Planner, LargestNoteFirst) {
  const auto notes = wallet_notes(kOwner, {5 * kNock, 7 * kNock});
  auto planned = pay(notes, {6 * kNock});
  ASSERT_TRUE(planned) << planned.message();
  // Six units need the 7-unit note alone; the 5-unit note is passed over even though it comes
  // first.
  EXPECT_EQ(planned->result.input_notes, names(notes, {1}));
}

TEST(Planner, EqualAssetsGoByName) {
  const auto notes = wallet_notes(kOwner, {3 * kNock, 3 * kNock, 3 * kNock});
  std::vector<std::string> all = names(notes, {0, 1, 2});
  std::sort(all.begin(), all.end());
  auto planned = pay(notes, {kNock});
  ASSERT_TRUE(planned) << planned.message();
  // Among equal notes, the one whose name sorts first is picked.
  EXPECT_EQ(planned->result.input_notes, std::vector<std::string>{all[0]});
}

TEST(Planner, FeeRisesWithASecondInputAndStillCoversIt) {
  const auto one = pay(wallet_notes(kOwner, {2 * kNock}), {kNock});
  ASSERT_TRUE(one) << one.message();
  // The larger note covers the payment and the first guess of the fee, not the real fee.
  const auto notes = wallet_notes(kOwner, {kNock + 1000, kNock + 500});
  // The first note alone covers one unit plus a one-input fee guess, but not the fee once the
  // guess is corrected. The planner adds the second note, the fee rises above the one-input fee,
  // and required_fee recomputed on the result stays within what was paid.
  auto planned = pay(notes, {kNock});
  ASSERT_TRUE(planned) << planned.message();
  EXPECT_EQ(planned->result.input_notes, names(notes, {0, 1}));
  EXPECT_GT(planned->result.fee_paid, one->result.fee_paid);
  auto required = required_fee(planned->tx->arena, planned->tx->spends, std::nullopt);
  ASSERT_TRUE(required);
  EXPECT_LE(*required, planned->result.fee_paid);
}

TEST(Planner, LeftoverBelowTheFeeBecomesTheWholeFee) {
  // The fee of one input paying everything to one output: the smallest transaction there is.
  auto swept = max_send_amount(kOwner.address, wallet_notes(kOwner, {10 * kNock}).dump(),
                               kPayee.address, false, std::nullopt);
  ASSERT_TRUE(swept) << swept.message();
  // max_send_amount on one 10-unit note leaves exactly the fee of a one-input, one-output
  // transaction.
  const uint64_t no_change_fee = 10 * kNock - *swept;
  // Ten nicks more than that fee: change would cost far more than it holds.
  const uint64_t payment = 3 * kNock;
  const auto notes = wallet_notes(kOwner, {payment + no_change_fee + 10});
  // The note holds payment + no_change_fee + 10. The 10 spare nicks go to the fee instead of
  // forming change, so the transaction keeps a single seed and pays no_change_fee + 10.
  auto planned = pay(notes, {payment});
  ASSERT_TRUE(planned) << planned.message();
  EXPECT_EQ(planned->result.fee_paid, no_change_fee + 10);
  const auto seeds = seeds_of(*planned->tx);
  ASSERT_EQ(seeds.size(), 1u);
  EXPECT_EQ(seeds[0].gift, payment);
}

// Send all, as the planner sees it: every spendable note to the payee.
Result<Plan> sweep(chain::Arena& arena, const std::vector<chain::NoteRecord>& notes) {
  // Refund and sweep outputs carry amount 0; plan_payment is called directly, without the engine's
  // signing step.
  PlanRequest request;
  request.signer = kOwner.pkh;
  request.refund = payment_to(arena, kOwner.pkh, 0, false);
  request.sweep = payment_to(arena, kPayee.pkh, 0, false);
  return plan_payment(arena, notes, request);
}

TEST(Planner, OneNickInputKeepsItsNick) {
  chain::Arena arena;
  auto notes = parse_notes(arena, wallet_notes(kOwner, {10 * kNock, 1}).dump());
  ASSERT_TRUE(notes) << notes.message();
  // Sweeping a 10-unit note and a 1-nick note spends both. The 1-nick input pays no fee, and the
  // whole plan fee sits on the large input, listed first.
  auto plan = sweep(arena, *notes);
  ASSERT_TRUE(plan) << plan.message();
  ASSERT_EQ(plan->inputs.size(), 2u);
  EXPECT_EQ(plan->inputs[1].note->note.assets, 1u);
  EXPECT_EQ(plan->inputs[1].fee, 0u);
  EXPECT_EQ(plan->inputs[0].fee, plan->fee);
}

TEST(Planner, SendAllSpendsEveryNote) {
  const auto notes_json = wallet_notes(kOwner, {4 * kNock, 3 * kNock, 1});
  auto max = max_send_amount(kOwner.address, notes_json.dump(), kPayee.address, false, {});
  ASSERT_TRUE(max) << max.message();
  chain::Arena arena;
  auto notes = parse_notes(arena, notes_json.dump());
  ASSERT_TRUE(notes);
  auto plan = sweep(arena, *notes);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->inputs.size(), 3u);
  // Three notes totalling 7 units + 1 nick: the largest sendable amount and the plan's fee add up
  // to every nick held.
  EXPECT_EQ(*max + plan->fee, 7 * kNock + 1);
  // Counting the plan's pending signatures, the required fee equals exactly what the sweep pays.
  auto required = required_fee(arena, plan->spends, std::nullopt, plan->pending_signatures);
  ASSERT_TRUE(required);
  EXPECT_EQ(*required, plan->fee);
}

TEST(Planner, RefusalsCarryTheirTexts) {
  auto v0 = wallet_notes(kOwner, {10 * kNock, kNock});
  // The version-0 note is the second one. It still stops a payment the first note alone could
  // cover.
  v0[1]["version"] = 0;
  auto zero_gift = wallet_notes(kOwner, {kNock});
  const struct {
    const char* label;
    Result<Planned> outcome;
    const char* message;
  } cases[] = {
      {"a version-0 note stops the payment", pay(v0, {kNock}), "only v1 notes are supported"},
      {"too little", pay(wallet_notes(kOwner, {kNock}), {kNock}), "insufficient funds"},
      {"nobody's notes", pay(wallet_notes(kOther, {10 * kNock}), {kNock}), "no spendable inputs"},
      {"no notes", pay(nlohmann::json::array(), {kNock}), "no notes provided"},
      {"gift of 0", pay(zero_gift, {0}), "recipient gift must be a positive safe integer"},
  };
  // The outcomes were already computed while the array was built; the label names each case in a
  // failure.
  for (const auto& c : cases) {
    ASSERT_FALSE(c.outcome.ok()) << c.label;
    EXPECT_EQ(c.outcome.message(), c.message) << c.label;
  }
}

TEST(Planner, SendAllThatCannotCoverTheFee) {
  // 200 and 100 nicks together fall below the fee of any sweep.
  auto max = max_send_amount(kOwner.address, wallet_notes(kOwner, {200, 100}).dump(),
                             kPayee.address, false, std::nullopt);
  ASSERT_FALSE(max);
  EXPECT_EQ(max.message(), "balance does not cover the network fee");
}

TEST(Planner, HeightsAroundTheActivationHeight) {
  const auto notes = wallet_notes(kOwner, {10 * kNock});
  auto before = pay(notes, {kNock}, 53999);
  auto at = pay(notes, {kNock}, 54000);
  auto unknown = pay(notes, {kNock}, std::nullopt);
  ASSERT_TRUE(before && at && unknown);
  // An unknown height is priced like 54000, while 53999 costs more than twice as much for the same
  // transaction.
  EXPECT_EQ(at->result.fee_paid, unknown->result.fee_paid);
  // Doubled price, no witness discount: the same transaction costs far more than twice.
  EXPECT_GT(before->result.fee_paid, 2 * at->result.fee_paid);
  for (const auto* p : {&*before, &*at}) {
    // Each fee is checked against minimum_fee on the word count at its own height.
    const auto height = p == &*before ? std::optional<uint64_t>(53999) : 54000;
    auto words = chain::count_words(p->tx->arena, p->tx->spends, height);
    ASSERT_TRUE(words);
    EXPECT_EQ(chain::minimum_fee(*words, height), p->result.fee_paid);
  }
}

TEST(Planner, PrivateOutputsCarryNoLock) {
  const auto notes = wallet_notes(kOwner, {10 * kNock});
  for (const bool hide : {false, true}) {
    auto planned = pay(notes, {kNock}, std::nullopt, hide);
    ASSERT_TRUE(planned) << planned.message();
    // With private outputs, no seed carries lock data; otherwise every seed does, change included.
    for (const auto& seed : seeds_of(*planned->tx)) EXPECT_EQ(seed.carries_lock, !hide);
  }
}

TEST(Planner, PaymentsToOneAddressBecomeOneOutput) {
  const auto notes = wallet_notes(kOwner, {10 * kNock});
  std::vector<Recipient> twice = {{kPayee.address, kNock}, {kPayee.address, 2 * kNock}};
  auto result = create_and_sign_tx(kOwner.secret, kOwner.address, notes.dump(), twice, {});
  ASSERT_TRUE(result) << result.message();
  auto tx = chain::decode_transaction_text(result->base64_tx);
  ASSERT_TRUE(tx);
  uint64_t to_payee = 0;
  for (const auto& s : seeds_of(**tx)) to_payee += s.to_payee ? s.gift : 0;
  EXPECT_EQ(to_payee, 3 * kNock);
  // Two payments to kPayee merge into one 3-unit seed, leaving two seeds in all: that one and the
  // change.
  EXPECT_EQ(seeds_of(**tx).size(), 2u);
}

TEST(Planner, TimelocksAdmitOnlyKnownHeightsInsideTheirRanges) {
  const chain::TimelockRange none;
  const struct {
    chain::TimelockRange relative, absolute;
    uint64_t origin;
    std::optional<uint64_t> height;
    bool admits;
  } cases[] = {
      {none, {100, std::nullopt}, 0, 99, false},
      {none, {100, std::nullopt}, 0, 100, true},
      {none, {std::nullopt, 200}, 0, 200, true},
      {none, {std::nullopt, 200}, 0, 201, false},
      {{10, std::nullopt}, none, 50, 59, false},
      {{10, std::nullopt}, none, 50, 60, true},
      {none, none, 50, 49, false},
      {none, none, 0, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Absolute bounds apply to the height directly, both ends inclusive: a lower bound of 100
    // admits 100, and an upper bound of 200 admits 200 but not 201. A relative lower bound of 10
    // from origin 50 first admits 60. Even with no ranges, a height below the origin is refused,
    // and an unknown height is never admitted.
    EXPECT_EQ(timelock_admits(c.relative, c.absolute, c.origin, c.height), c.admits)
        << "origin " << c.origin << " height " << (c.height ? *c.height : 0);
  }
}

TEST(Planner, WalletAddressMustBeTheKeys) {
  // A valid address that is not the signing key's is refused with one message. Text the address
  // parser rejects gets a message prefixed "invalid wallet address: ".
  auto result = create_and_sign_tx(kOwner.secret, kPayee.address,
                                   wallet_notes(kOwner, {kNock}).dump(), {{kPayee.address, 1}}, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.message(), "wallet address does not match signing key");
  auto bad = create_and_sign_tx(kOwner.secret, "0OIl", wallet_notes(kOwner, {kNock}).dump(),
                                {{kPayee.address, 1}}, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message().rfind("invalid wallet address: ", 0), 0u) << bad.message();
}

}  // namespace
}  // namespace quillory::tx
