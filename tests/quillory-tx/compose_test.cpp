// The composer, the draft review and the transaction held for outside signers, over notes made
// from the devnet's test keys.
#include "quillory/tx/compose.hpp"

#include <gtest/gtest.h>

#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/tx_view.hpp"
#include "quillory/tx/parsed.hpp"
#include "quillory/tx/review.hpp"
#include "tx_support.hpp"

namespace quillory::tx {
namespace {

using nlohmann::json;
using test::kNock;

const auto kOwner = test::test_key(31);
const auto kPayee = test::test_key(32);
const auto kThird = test::test_key(33);

using test::compose_note;
using test::compose_notes;

json owner_input(const std::vector<uint64_t>& sizes, json outputs) {
  return {{"source_pkh", kOwner.address},
          {"notes", compose_notes(test::wallet_notes(kOwner, sizes))},
          {"outputs", std::move(outputs)}};
}

std::string root_of(const chain::Lock& lock) { return chain::to_b58(chain::lock_root(lock)); }

// Each case gives a recipient description and either the base58 lock root the test kit builds for
// it or the start of the expected failure. Zero timelock bounds yield the same root as the plain
// one-key lock, while an abs_min of 5 changes the root.
TEST(Compose, RecipientAddressIsTheLockRootPaid) {
  const test::Key two[] = {kOwner, kPayee};
  const struct {
    json description;
    std::string expected;  // a root, or the failure
  } cases[] = {
      {kPayee.address, root_of(devnet::testkit::pkh_lock(1, std::span(&kPayee, 1)))},
      {{{"m", 2}, {"pkhs", {kOwner.address, kPayee.address}}},
       root_of(devnet::testkit::pkh_lock(2, two))},
      {{{"recipient", kOwner.address}, {"timelock", {{"rel_min", 0}, {"abs_min", 0}}}},
       root_of(devnet::testkit::pkh_lock(1, std::span(&kOwner, 1)))},
      {{{"recipient", kOwner.address}, {"timelock", {{"abs_min", 5}}}},
       root_of(devnet::testkit::timelocked_lock(kOwner, {}, {5, std::nullopt}))},
      {{{"m", 3}, {"pkhs", {kOwner.address, kPayee.address}}},
       "multisig threshold must be between 1 and the number of signers"},
      {{{"m", 1}, {"pkhs", {kOwner.address, kOwner.address}}},
       "signer address entries must be unique"},
      {{{"recipient", kOwner.address}, {"timelock", {{"abs_max", 0}}}},
       "a timelock's upper bound must be above 0"},
      {"not-an-address", "invalid recipient address: "},
  };
  // Only the first expected.size() characters are compared, so a failure such as the
  // invalid-address one can carry detail after its fixed text.
  for (const auto& c : cases) {
    auto root = compose_tx_v1_recipient_address(c.description.dump());
    const std::string got = root ? *root : root.message();
    EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.description.dump();
  }
}

// The notes are 5, 700 and 20 nock and the payment is 6 nock. A single input is used, and the
// refund of 700 - 6 - fee nock shows that this input is the 700-nock note.
TEST(Compose, FewestInputsLargestFirstWithChangeBackToTheSource) {
  auto composed = compose_tx_v1_min_inputs(
      owner_input({5 * kNock, 700 * kNock, 20 * kNock},
                  json::array({{{"recipient", kPayee.address}, {"amount", 6 * kNock}}}))
          .dump());
  ASSERT_TRUE(composed) << composed.message();
  const auto summary = json::parse(composed->summary_json);
  ASSERT_EQ(summary["inputs_used"].size(), 1u);
  ASSERT_EQ(summary["spends"].size(), 1u);
  // The fee is taken from the composer's own summary, so the refund check holds whatever fee rule
  // applies.
  const uint64_t fee = summary["total_fees"];
  EXPECT_EQ(summary["spends"][0]["refund"].get<uint64_t>(), 700 * kNock - 6 * kNock - fee);
  EXPECT_EQ(summary["tx_id"], composed->tx_id);
  // Both forms carry the same transaction.
  auto wallet = chain::decode_transaction_jam(composed->wallet_jam);
  auto raw = chain::decode_transaction_jam(composed->raw_jam);
  ASSERT_TRUE(wallet && raw);
  EXPECT_EQ((*wallet)->form, chain::TransactionForm::kWalletTransaction);
  EXPECT_EQ((*raw)->form, chain::TransactionForm::kRawTransactionV1);
  // The raw form's id, in base58, is the tx_id the composer reports.
  EXPECT_EQ(chain::to_b58((*raw)->id), composed->tx_id);
}

// Two owner notes and one note under another key share the snapshot. Each case either composes
// using exactly the named notes or fails with the whole message given.
TEST(Compose, ManualInputsAreSpentAsGivenOrRefused) {
  const auto notes = test::wallet_notes(kOwner, {700 * kNock, 600 * kNock});
  const auto stranger = test::wallet_notes(kThird, {900 * kNock}, 50);
  json all = compose_notes(notes);
  all.push_back(compose_note(stranger[0]));
  // A manual input names a note as its record's firstName and lastName joined by "/".
  const auto name = [](const json& r) {
    return r["firstName"].get<std::string>() + "/" + r["lastName"].get<std::string>();
  };
  const std::string a = name(notes[0]);
  const std::string b = name(notes[1]);
  const struct {
    json manual;
    std::string failure;  // empty: composed with every named note
  } cases[] = {
      {json::array({a, b}), ""},
      {true, "manual input is not spendable"},  // the stranger's note is in the list
      {json::array({a, a}), "duplicate manual input"},
      {json::array({a, "1/1"}), "manual input is missing from snapshot"},
      {json::array({name(stranger[0])}), "manual input is not spendable"},
  };
  for (const auto& c : cases) {
    // Every case pays one nock, which either owner note covers alone, so two inputs in the success
    // case come from the manual list and not from selection.
    json input = {{"source_pkh", kOwner.address},
                  {"notes", all},
                  {"outputs", json::array({{{"recipient", kPayee.address}, {"amount", kNock}}})},
                  {"manual_inputs", c.manual}};
    auto composed = compose_tx_v1_unsigned(input.dump());
    if (c.failure.empty()) {
      ASSERT_TRUE(composed) << composed.message();
      // Both named notes are spent even though one of them would cover the payment.
      EXPECT_EQ(json::parse(composed->summary_json)["inputs_used"].size(), 2u);
    } else {
      ASSERT_FALSE(composed) << c.manual.dump();
      // Here the whole message is compared, unlike the prefix checks in the other tests.
      EXPECT_EQ(composed.message(), c.failure) << c.manual.dump();
    }
  }
}

// Each case overrides one key of an otherwise valid input and must be refused. Afterwards, setting
// every fee field explicitly still composes, so the refusals come from the differing values and
// not from the fields being present.
TEST(Compose, RefusesWhatTheNetworkWouldNotPriceOrSpend) {
  const auto pay = json::array({{{"recipient", kPayee.address}, {"amount", kNock}}});
  const struct {
    const char* key;
    json value;
    std::string failure;
  } cases[] = {
      {"base_fee", 1, "fee settings differ from the network's: base_fee"},
      {"min_fee", "255", "fee settings differ from the network's: min_fee"},
      {"input_fee_divisor", 1, "fee settings differ from the network's: input_fee_divisor"},
      {"bythos_phase", false, "fee settings differ from the network's: bythos_phase"},
      {"outputs", json::array(), "at least one payment is required"},
      {"outputs", json::array({{{"recipient", kPayee.address}, {"amount", 0}}}),
       "recipient gift must be a positive safe integer"},
      {"source_pkh", "0OIl", "invalid source address: "},
      {"source_multisig",
       {{"m", 1}, {"pkhs", {kOwner.address}}},
       "source address does not match its multisig lock"},
  };
  // The payment must be rebuilt for every case, because input[c.key] overwrites the outputs in two
  // of the cases.
  for (const auto& c : cases) {
    json input = owner_input({700 * kNock}, pay);
    input[c.key] = c.value;
    auto composed = compose_tx_v1_min_inputs(input.dump());
    ASSERT_FALSE(composed) << c.key;
    EXPECT_EQ(composed.message().substr(0, c.failure.size()), c.failure) << c.key;
  }
  json same = owner_input({700 * kNock}, pay);
  same["base_fee"] = 16384;
  same["min_fee"] = "256";
  same["input_fee_divisor"] = 4;
  same["bythos_phase"] = true;
  EXPECT_TRUE(compose_tx_v1_min_inputs(same.dump()));
}

// Payments are 6 nock plain, 2 nock to a 2-of-2 lock with or-branches, and 3 nock published only
// as a root, so 11 nock in all leaves the owner. The rest, minus the fee, is the owner's change.
TEST(Compose, ReviewSeparatesTheViewersChangeAndCountsSignatures) {
  const auto outputs = json::array(
      {{{"recipient", kPayee.address}, {"amount", 6 * kNock}},
       {{"recipient", {{"m", 2}, {"pkhs", {kPayee.address, kThird.address}}}},
        {"amount", 2 * kNock},
        {"or_branches",
         json::array({{{"recipient", kPayee.address}, {"hashlock", {kOwner.address}}},
                      {{"recipient", kThird.address}, {"timelock", {{"abs_min", 9}}}}})}},
       {{"recipient", kThird.address}, {"amount", 3 * kNock}, {"lock_root_only", true}}});
  auto composed = compose_tx_v1_min_inputs(owner_input({700 * kNock}, outputs).dump());
  ASSERT_TRUE(composed) << composed.message();
  const uint64_t fee = json::parse(composed->summary_json)["total_fees"];
  auto review = review_draft(composed->wallet_jam, kOwner.address);
  ASSERT_TRUE(review) << review.message();
  EXPECT_EQ((*review)["input_count"], 1);
  EXPECT_EQ((*review)["external_total"].get<uint64_t>(), 11 * kNock);
  EXPECT_EQ((*review)["refund_total"].get<uint64_t>(), 700 * kNock - 11 * kNock - fee);
  EXPECT_EQ((*review)["fee_total"].get<uint64_t>(), fee);
  // The one input is under the owner's 1-of-1 lock. The viewer's key authorizes it, but the draft
  // carries no signature yet.
  const auto& input = (*review)["multisig_inputs"][0];
  EXPECT_EQ(input["we_authorized"], true);
  EXPECT_EQ(input["we_signed"], false);
  EXPECT_EQ(input["threshold"], 1);
  // Outputs are sorted into four kinds: change, or-locked, root-only (lock_verified false) and
  // plain. The test expects exactly one of each.
  int plain = 0, branched = 0, hidden = 0, change = 0;
  for (const auto& o : (*review)["outputs"]) {
    if (o["is_refund"] == true) {
      ++change;
      EXPECT_EQ(o["recipient_b58"], kOwner.address);
    } else if (o["or_lock"] == true) {
      ++branched;
      EXPECT_EQ(o["lock_verified"], true);
    } else if (o["lock_verified"] == false) {
      ++hidden;  // only the root is published
    } else {
      ++plain;
      EXPECT_EQ(o["recipient_b58"], kPayee.address);
    }
  }
  EXPECT_EQ(std::make_tuple(plain, branched, hidden, change), std::make_tuple(1, 1, 1, 1));
  EXPECT_EQ((*review)["tree"]["children"].size(), 6u);

  auto tree = inspect_tx(composed->wallet_jam);
  ASSERT_TRUE(tree) << tree.message();
  EXPECT_EQ((*tree)["label"], "Transaction");
  // An unparseable viewer address makes the review fail.
  EXPECT_FALSE(review_draft(composed->wallet_jam, "0OIl"));
}

// Three 20-byte addresses must survive encoding to a bridge value and decoding back. The mixed one
// holds 17*i + 3 truncated to a byte, so i = 19 gives 326, stored as 70. A bare atom is not read
// as a bridge value.
TEST(Compose, BridgeDestinationReadsBackFromItsValue) {
  chain::Arena arena;
  std::array<uint8_t, 20> mixed{};
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(17 * i + 3);
  std::array<uint8_t, 20> ones{};
  ones.fill(0xff);
  for (const auto& address : {std::array<uint8_t, 20>{}, ones, mixed}) {
    EXPECT_EQ(chain::bridge_address(arena, chain::bridge_value(arena, address)), address);
  }
  EXPECT_FALSE(chain::bridge_address(arena, arena.atom(5)));
}

// A 2-of-3 draft signed outside: the signing inputs, the signatures back, the bytes out.
TEST(ParsedTransactionTest, TakesExactlyTheSignaturesItsSpendsNeed) {
  // For a multisig source, source_pkh is the lock's root, not any signer's address, and
  // source_multisig lists the signers the root is built from.
  const test::Key three[] = {kOwner, kPayee, kThird};
  const auto lock = devnet::testkit::pkh_lock(2, three);
  json input = {
      {"source_pkh", root_of(lock)},
      {"source_multisig", {{"m", 2}, {"pkhs", {kOwner.address, kPayee.address, kThird.address}}}},
      {"notes", json::array({compose_note(test::note_json(lock, 500 * kNock, 7))})},
      {"outputs", json::array({{{"recipient", kPayee.address}, {"amount", kNock}}})}};
  auto composed = compose_tx_v1_min_inputs(input.dump());
  ASSERT_TRUE(composed) << composed.message();
  auto parsed = ParsedTransaction::parse(composed->wallet_jam);
  ASSERT_TRUE(parsed) << parsed.message();
  EXPECT_EQ(parsed->info()["input_count"], 1);
  EXPECT_EQ(parsed->info()["tx_id"], composed->tx_id);
  // There is one signing input per spend. It carries the spend's name, its threshold and the
  // base58 hash the signers sign.
  const auto inputs = parsed->get_signing_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0]["threshold"], 2);
  auto sig_hash = chain::from_b58(inputs[0]["sig_hash"].get<std::string>());
  ASSERT_TRUE(sig_hash);
  // Builds one signature entry in the shape apply_signatures reads: the spend name, the public key
  // as point text, and the signature's chal and sig.
  const auto signature = [&](const test::Key& key, const chain::Digest& over) {
    auto entry = chain::cheetah::sign_pkh_entry(key.secret, over);
    return json{{"name", inputs[0]["name"]},
                {"pubkey", chain::cheetah::point_text(chain::cheetah::to_point(entry->pubkey))},
                {"chal", entry->signature.chal},
                {"sig", entry->signature.sig}};
  };
  // The outsider's key is not among the lock's three signers.
  const test::Key outsider = test::test_key(34);
  const struct {
    json signatures;
    std::string failure;
  } refused[] = {
      {json::array({signature(kOwner, *sig_hash), signature(outsider, *sig_hash)}),
       "the key is not listed by spend "},
      {json::array({signature(kOwner, chain::hash_atom(1))}), "the signature does not verify"},
      {json::array({signature(kOwner, *sig_hash), signature(kPayee, *sig_hash),
                    signature(kThird, *sig_hash)}),
       "spend "},
  };
  // Each refused set leaves the transaction unsigned. Even the valid owner signature in the first
  // set is not kept, so a set is applied whole or not at all.
  for (const auto& c : refused) {
    auto status = parsed->apply_signatures(c.signatures);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.message().substr(0, c.failure.size()), c.failure);
    EXPECT_EQ(parsed->get_signing_inputs()[0]["signed_by"].size(), 0u);  // nothing applied
  }
  // Two signatures meet the 2-of-3 threshold, and the re-encoded spend reports its signers
  // complete.
  ASSERT_TRUE(parsed->apply_signatures(
      json::array({signature(kOwner, *sig_hash), signature(kPayee, *sig_hash)})));
  auto view = chain::decode_transaction_jam(parsed->to_bytes());
  ASSERT_TRUE(view);
  EXPECT_TRUE(chain::signers_complete((*view)->arena,
                                      std::get<chain::SpendV1>((*view)->spends.items[0].spend)));
  // The id after signing differs from the draft's tx_id.
  EXPECT_NE(chain::to_b58((*view)->id), composed->tx_id);
}

}  // namespace
}  // namespace quillory::tx
