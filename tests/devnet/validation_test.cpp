// Transactions built and signed by the chain core, submitted to the ledger: each is accepted
// or refused for the right reason, named by its rule.
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "ledger_fixture.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"

namespace quillory::devnet::testing {
namespace {

using ::testing::HasSubstr;
using testkit::Key;
using testkit::SpendPlan;
using testkit::test_key;

constexpr uint64_t kNock = 65536;
constexpr uint64_t kFunds = 1000 * kNock;

// Every amount below is counted in nicks, the unit that fee refusals name: kNock is 65536 of them,
// so kFunds is 65,536,000.
class ValidationTest : public LedgerTest {
 protected:
  // The settings must be filled in before open(), which starts the ledger from them. Alice gets
  // kFunds at genesis, and the notes file adds one note of 100 * kNock under each test lock.
  void SetUp() override {
    LedgerTest::SetUp();
    settings_.genesis = {{alice_.address, kFunds}};
    const std::vector<chain::NoteV1> notes = {
        testkit::note_under(two_of_three_, 100 * kNock, 0, 1),
        testkit::note_under(timelocked_, 100 * kNock, 0, 2),
    };
    settings_.genesis_notes_jam = testkit::notes_file(notes);
    open();
  }

  // Alice pays Bob `amount` from her genesis note with the given fee.
  SpendPlan alice_pays(uint64_t amount, uint64_t fee) {
    // only_note expects exactly one note at Alice's address. The payment sends `amount` to Bob's
    // lock root and leaves the rest as change in its last output.
    const auto note = only_note(alice_.address);
    return testkit::payment(note.note_jam, note.assets, alice_, bob_root(), amount, fee);
  }

  // The same plan paying the minimum fee plus `fee_delta`, taken from its last output (the
  // change) so that the spend still balances.
  SpendPlan with_fee(SpendPlan plan, int64_t fee_delta = 0) {
    // The minimum is computed for this one plan alone. For example, a plan built with fee 0 and a
    // minimum of M, given fee_delta -1, ends with fee M - 1 and change lowered by M - 1, so the
    // inputs still equal outputs plus fee.
    auto minimum = testkit::minimum_fee(std::span(&plan, 1));
    EXPECT_TRUE(minimum.ok()) << minimum.message();
    const auto fee = static_cast<uint64_t>(static_cast<int64_t>(*minimum) + fee_delta);
    plan.outputs.back().gift -= fee - plan.fee;
    plan.fee = fee;
    return plan;
  }

  // Spends the whole note under `lock` to a single output for Bob. with_fee treats that output as
  // the change, so the fee comes out of Bob's share: 100 * kNock less the minimum fee.
  SpendPlan spend_of(const chain::Lock& lock, std::vector<Key> signers) {
    const auto note = note_under(lock);
    SpendPlan plan;
    plan.note_jam = note.note_jam;
    plan.lock = lock;
    plan.signers = std::move(signers);
    plan.outputs = {{bob_root(), note.assets}};
    return with_fee(plan);
  }

  // Builds the transaction from one plan and submits its jam bytes. The outcome is returned
  // whether it is accepted or refused, so tests can inspect the reason.
  SubmitOutcome submit(const SpendPlan& plan, const testkit::BuildOptions& options = {}) {
    auto built = testkit::build(std::span(&plan, 1), options);
    EXPECT_TRUE(built.ok()) << built.message();
    return ledger_->submit(built->jam);
  }

  // Outputs are addressed by lock root, so Bob is paid at the root of his single-key lock.
  chain::Digest bob_root() const { return chain::lock_root(*single_key_lock(bob_.address)); }

  Key alice_ = test_key(1);
  Key bob_ = test_key(2);
  Key carol_ = test_key(3);
  // Dave is on neither lock, so tests use him as an outsider signer.
  Key dave_ = test_key(4);
  // Two signatures from Alice, Bob and Carol are needed to spend this note.
  chain::Lock two_of_three_ = testkit::pkh_lock(2, std::vector<Key>{alice_, bob_, carol_});
  // Opens only at absolute height 5, as the timelock test traces.
  chain::Lock timelocked_ = testkit::timelocked_lock(alice_, {}, {uint64_t{5}, std::nullopt});
};

TEST_F(ValidationTest, ValidPaymentIsMinedAndMovesTheFunds) {
  const auto plan = with_fee(alice_pays(3 * kNock, 0));
  const auto outcome = submit(plan);
  ASSERT_TRUE(outcome.accepted) << outcome.reason;
  // Acceptance only admits the transaction to the mempool; the status changes once a block
  // includes it.
  EXPECT_EQ(ledger_->transaction(outcome.tx_id)->status, "mempool");

  const auto block = ledger_->produce_block(1000);
  EXPECT_EQ(block.tx_ids, std::vector<std::string>{outcome.tx_id});
  const auto tx = ledger_->transaction(outcome.tx_id);
  EXPECT_EQ(tx->status, "block");
  EXPECT_EQ(tx->height, block.height);
  EXPECT_EQ(only_note(bob_.address).assets, 3 * kNock);
  // Alice's change is her whole genesis amount less the payment and the fee, and it lands as her
  // only remaining note.
  EXPECT_EQ(only_note(alice_.address).assets, kFunds - 3 * kNock - plan.fee);
}

struct RefusalCase {
  const char* label;
  // How many keys to sign with, taken from the front of that list.
  int signers;  // of alice, bob, carol on the 2-of-3 note
  // Substring expected in the refusal reason; an empty string means the spend must be accepted.
  const char* reason;
};

class MultisigTest : public ValidationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MultisigTest, ExactlyMSignaturesAreRequired) {
  const std::vector<Key> all = {alice_, bob_, carol_};
  const auto& c = GetParam();
  // With 1 signer Alice signs alone, with 2 Alice and Bob sign, and with 3 all three sign. Too few
  // and too many signers are both refused.
  const auto outcome = submit(spend_of(two_of_three_, {all.begin(), all.begin() + c.signers}));
  if (*c.reason == '\0') {
    EXPECT_TRUE(outcome.accepted) << outcome.reason;
  } else {
    EXPECT_FALSE(outcome.accepted);
    EXPECT_THAT(outcome.reason, HasSubstr(c.reason));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, MultisigTest,
    ::testing::Values(RefusalCase{"one_fewer", 1, "1 signatures where the lock requires exactly 2"},
                      RefusalCase{"exactly_m", 2, ""},
                      RefusalCase{"one_more", 3, "3 signatures where the lock requires exactly 2"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(ValidationTest, SignatureFromAKeyTheLockDoesNotListIsRefused) {
  auto plan = with_fee(alice_pays(kNock, 0));
  // Dave replaces Alice as signer, so the lock sees no key it lists.
  plan.signers = {dave_};
  const auto outcome = submit(plan);
  EXPECT_FALSE(outcome.accepted);
  EXPECT_THAT(outcome.reason, HasSubstr("signature (v1-spend-1-lock-failed)"));
  EXPECT_THAT(outcome.reason, HasSubstr(dave_.address + ", a key the lock does not list"));
  // A refused transaction is still recorded under its id, with status "refused".
  EXPECT_EQ(ledger_->transaction(outcome.tx_id)->status, "refused");
}

TEST_F(ValidationTest, FeeOneNickShortIsRefusedAndTheExactFeeAccepted) {
  const auto short_plan = with_fee(alice_pays(kNock, 0), -1);
  const auto refused = submit(short_plan);
  EXPECT_FALSE(refused.accepted);
  EXPECT_THAT(refused.reason, HasSubstr("fee (v1-insufficient-fee): pays " +
                                        std::to_string(short_plan.fee) + " nicks, the minimum"));

  // The refusal above left Alice's note unspent, so this exact-fee plan can still spend it.
  const auto exact = submit(with_fee(alice_pays(kNock, 0)));
  EXPECT_TRUE(exact.accepted) << exact.reason;
}

TEST_F(ValidationTest, WrongIdIsRefused) {
  testkit::BuildOptions options;
  // carried_id makes the transaction claim an id that does not match its content.
  options.carried_id = chain::hash_atom(7);
  const auto outcome = submit(with_fee(alice_pays(kNock, 0)), options);
  EXPECT_FALSE(outcome.accepted);
  // The outcome reports the carried id, even though it is wrong.
  EXPECT_EQ(outcome.tx_id, chain::to_b58(chain::hash_atom(7)));
  EXPECT_THAT(outcome.reason, HasSubstr("id (v1-tx-invalid): the transaction carries id"));
}

TEST_F(ValidationTest, SpentInputIsRefusedInTheMempoolAndAfterTheBlock) {
  const auto first = submit(with_fee(alice_pays(kNock, 0)));
  ASSERT_TRUE(first.accepted) << first.reason;
  const auto rival_plan = with_fee(alice_pays(2 * kNock, 0));
  // This spends the same genesis note as `first`, which is still waiting in the mempool.
  const auto rival = submit(rival_plan);
  EXPECT_FALSE(rival.accepted);
  EXPECT_THAT(rival.reason, HasSubstr("input (v1-input-missing)"));
  EXPECT_THAT(rival.reason, HasSubstr("a transaction waiting for a block already spends it"));

  ledger_->produce_block(1000);
  // Once the block includes `first`, the same rival is refused with a different reason: the note
  // is spent, not merely pending.
  const auto late = submit(rival_plan);
  EXPECT_FALSE(late.accepted);
  EXPECT_THAT(late.reason, HasSubstr("input (v1-input-missing)"));
  EXPECT_THAT(late.reason, HasSubstr("the note is already spent"));
}

TEST_F(ValidationTest, TimelockOpensAtTheHeightOfTheIncludingBlock) {
  const auto plan = spend_of(timelocked_, {alice_});
  // The tip is 0: the next block is 1, and the lock opens at absolute height 5.
  const auto early = submit(plan);
  EXPECT_FALSE(early.accepted);
  EXPECT_THAT(early.reason, HasSubstr("timelock (v1-spend-1-lock-failed)"));
  EXPECT_THAT(early.reason, HasSubstr("not open at height 1"));

  // Three blocks move the tip to 3, so the next block is height 4, still below 5. One more block
  // makes the next height 5, where the lock opens.
  for (int i = 0; i < 3; ++i) ledger_->produce_block(1000 + i);
  EXPECT_THAT(submit(plan).reason, HasSubstr("not open at height 4"));
  ledger_->produce_block(2000);
  const auto open_now = submit(plan);
  EXPECT_TRUE(open_now.accepted) << open_now.reason;
}

TEST_F(ValidationTest, UnbalancedSpendIsRefused) {
  auto plan = with_fee(alice_pays(kNock, 0));
  // One nick is taken from Bob's output, so outputs plus fee fall one short of the note.
  plan.outputs[0].gift -= 1;
  const auto outcome = submit(plan);
  EXPECT_THAT(outcome.reason, HasSubstr("balance (v1-spend-1-gifts-failed)"));
}

TEST_F(ValidationTest, EveryFailedRuleIsNamed) {
  testkit::BuildOptions options;
  options.carried_id = chain::hash_atom(9);
  // Wrong id, outsider signer and a fee one nick short all at once. The reason must name all three
  // rules, so validation keeps going past the first failure.
  auto plan = with_fee(alice_pays(kNock, 0), -1);
  plan.signers = {dave_};
  const auto outcome = submit(plan, options);
  EXPECT_THAT(outcome.reason, HasSubstr("id (v1-tx-invalid)"));
  EXPECT_THAT(outcome.reason, HasSubstr("signature (v1-spend-1-lock-failed)"));
  EXPECT_THAT(outcome.reason, HasSubstr("fee (v1-insufficient-fee)"));
}

TEST_F(ValidationTest, FullProofBelowTheActivationHeightIsRefusedAndAStubAccepted) {
  // The ledger is closed and its data removed so that reopening starts a fresh chain under the new
  // activation height.
  ledger_.reset();
  std::filesystem::remove_all(settings_.data_dir);
  settings_.activation_height = 100;
  open();
  // Below the activation height the older fee rule (twice the price, no discount) applies.
  auto plan = alice_pays(kNock, 100 * kNock);
  EXPECT_THAT(submit(plan).reason, HasSubstr("lock proof (v1-spend-1-lock-failed): spend of"));
  plan.full_proof = false;
  const auto stub = submit(plan);
  EXPECT_TRUE(stub.accepted) << stub.reason;
}

TEST_F(ValidationTest, GarbageIsRefusedAsUndecodable) {
  // Three arbitrary bytes that cannot be decoded as a transaction.
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03};
  const auto outcome = ledger_->submit(bytes);
  EXPECT_FALSE(outcome.accepted);
  EXPECT_THAT(outcome.reason, HasSubstr("decode (v1-tx-invalid)"));
}

}  // namespace
}  // namespace quillory::devnet::testing

namespace quillory::devnet::testing {
namespace {

// Reads a fixture under the chain subdirectory. If the file cannot be opened, the result is an
// empty vector.
std::vector<uint8_t> fixture(const std::string& relative) {
  std::ifstream in(std::string(QUILLORY_FIXTURES_DIR) + "/chain/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TransactionOutputs, AreNamedAsTheChainNamesThem) {
  // Expected names and assets below are fixed values for this recorded transaction.
  auto submission = decode_submission(fixture("v1/raw-tx.jam"));
  ASSERT_TRUE(submission.ok()) << submission.message();
  const auto outputs = transaction_outputs(*submission);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(chain::to_b58(outputs[0].name.first),
            "2aGgEesuduaJYmLuRkg2cT6xW5zRR8dujij9TdVn4QEhn8qbh4HY8JB");
  EXPECT_EQ(chain::to_b58(outputs[0].name.last),
            "2tfKdzmn1FDndmXKKDYPUoEfdzAsDgCMML8tGzVSD3gB81hbiJmbYjL");
  EXPECT_EQ(outputs[0].assets, 498976u);
}

TEST(TransactionOutputs, AGroupOfSeveralSeedsIsNamedByTheirSetWithoutOutputSources) {
  chain::Arena arena;
  auto noun = chain::cue(arena, fixture("v1/raw-tx.jam"));
  ASSERT_TRUE(noun.ok()) << noun.message();
  auto tx = chain::decode_raw_tx_v1(arena, *noun).value();
  auto& spend = std::get<chain::SpendV1>(tx.spends.items[0].spend);
  auto seeds = spend.seeds.items;
  ASSERT_EQ(seeds.size(), 1u);
  // The twin copies the only seed, so both seeds share a recipient, but it carries a gift of 1 and
  // an output source.
  chain::Seed twin = seeds[0];
  twin.gift = 1;
  twin.output_source = chain::Source{twin.parent_hash, false};
  seeds.push_back(twin);
  spend.seeds = chain::make_seeds(arena, seeds).value();

  // Re-encoded and jammed, the changed transaction reaches decode_submission just as submitted
  // bytes would.
  auto submission = decode_submission(chain::jam(arena, chain::encode(arena, tx)));
  ASSERT_TRUE(submission.ok()) << submission.message();
  const auto outputs = transaction_outputs(*submission);
  ASSERT_EQ(outputs.size(), 1u);
  // The expected source is the digest of the seed set with every output source cleared.
  for (auto& seed : seeds) seed.output_source.reset();
  const auto source = chain::seeds_digest(arena, chain::make_seeds(arena, seeds).value());
  EXPECT_EQ(outputs[0].source, source);
  EXPECT_EQ(outputs[0].name.last, chain::last_name({source, false}));
  // That is the single seed's 498976 plus the twin's gift of 1.
  EXPECT_EQ(outputs[0].assets, 498977u);
}

}  // namespace
}  // namespace quillory::devnet::testing
