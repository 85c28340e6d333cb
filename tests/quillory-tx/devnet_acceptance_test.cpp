// What the engine builds, submitted to the real devnet program, whose validator applies the
// chain's rules as block processing does (the fee included).
#include <gtest/gtest.h>

#include "devnet_process.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/cheetah/chain_signatures.hpp"
#include "quillory/chain/cheetah/point_codec.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/noun_hash.hpp"
#include "quillory/chain/tx_file.hpp"
#include "quillory/tx/compose.hpp"
#include "quillory/tx/engine.hpp"
#include "quillory/tx/parsed.hpp"
#include "quillory/tx/planner.hpp"
#include "tx_support.hpp"

namespace quillory::tx {
namespace {

using test::DevnetProcess;
using test::kNock;

// Four distinct test keys: the owner holds the genesis notes, and the other three receive or
// cosign.
const auto kOwner = test::test_key(11);
const auto kPayee = test::test_key(12);
const auto kThird = test::test_key(13);
const auto kFourth = test::test_key(14);

// Genesis notes: each under its lock, naming the lock in its note data when asked.
struct GenesisNote {
  // When lock_data is set, the note carries its lock encoded under kNoteDataLockKey in its note
  // data.
  chain::Lock lock;
  uint64_t assets;
  bool lock_data = false;
};

// file is the jammed genesis list the devnet starts from. records describes the same notes as
// JSON, for the composer and the engine.
struct Genesis {
  std::vector<uint8_t> file;
  nlohmann::json records = nlohmann::json::array();  // as the provider lists them
};

// Each note gets its own salt, counting up from 1000. The same salt goes into both the encoded
// note and its JSON record, so the records name exactly the notes in the file.
Genesis genesis(const std::vector<GenesisNote>& notes) {
  chain::Arena arena;
  Genesis out;
  std::vector<chain::Noun> items;
  uint64_t salt = 1000;
  for (const auto& n : notes) {
    auto note = devnet::testkit::note_under(n.lock, n.assets, 0, salt);
    if (n.lock_data) {
      note.note_data = *chain::make_note_data(
          arena, {{chain::kNoteDataLockKey, chain::encode_lock_data(arena, n.lock)}});
    }
    items.push_back(chain::encode(arena, note));
    out.records.push_back(test::note_json(n.lock, n.assets, salt, n.lock_data));
    ++salt;
  }
  out.file = chain::jam(arena, arena.list(items));
  return out;
}

// The 1-of-1 lock for a single key, the lock a payment to that key's plain address is made under.
chain::Lock own_lock(const test::Key& key) {
  return devnet::testkit::pkh_lock(1, std::span(&key, 1));
}

// The engine returns wallet-form base64, while the devnet takes raw-form bytes. On a failed
// conversion the test is marked failed and empty bytes are submitted.
std::vector<uint8_t> raw_jam(const std::string& base64_tx) {
  auto raw = to_raw_tx_jam(base64_tx);
  EXPECT_TRUE(raw) << raw.message();
  return raw ? *chain::base64_decode(*raw) : std::vector<uint8_t>{};
}

// Submits, mines one block and returns the transaction's final record.
nlohmann::json settle(const DevnetProcess& devnet, const std::string& base64_tx) {
  const auto answer = devnet.submit(raw_jam(base64_tx));
  if (!answer.value("accepted", false)) return answer;
  devnet.mine();
  return devnet.request("GET", "/devnet/tx/" + answer["txId"].get<std::string>());
}

// A balance is the sum of the assets in every note the devnet lists for the address.
uint64_t balance(const DevnetProcess& devnet, const std::string& address) {
  uint64_t total = 0;
  for (const auto& note : devnet.notes_of(address)) total += note["assets"].get<uint64_t>();
  return total;
}

// A record counts as mined only when its status is "block". The record is printed on failure.
#define EXPECT_MINED(record) EXPECT_EQ((record).value("status", ""), "block") << (record).dump()

// Every payment here is built and signed by the owner's key, from the owner's address.
class DevnetAcceptance : public ::testing::Test {
 protected:
  Result<TransactionResult> pay(const nlohmann::json& notes, std::vector<Recipient> to,
                                PaymentOptions options = {}) {
    return create_and_sign_tx(kOwner.secret, kOwner.address, notes.dump(), to, options);
  }
};

// The payee holds 5 + 1 = 6 nock, the others 2 and 3. The owner keeps 1000 - 11 nock less both
// fees, so each payment's change returns to the owner.
TEST_F(DevnetAcceptance, PaymentsToOneAndToThreeRecipients) {
  const auto g = genesis({{own_lock(kOwner), 1000 * kNock}});
  DevnetProcess devnet(g.file);
  ASSERT_NE(devnet.port(), 0u);
  auto one = pay(devnet.notes_of(kOwner.address), {{kPayee.address, 5 * kNock}});
  ASSERT_TRUE(one) << one.message();
  EXPECT_MINED(settle(devnet, one->base64_tx));
  EXPECT_EQ(balance(devnet, kPayee.address), 5 * kNock);

  // Notes are fetched from the devnet again, so the second payment spends the change of the first.
  auto three =
      pay(devnet.notes_of(kOwner.address),
          {{kPayee.address, kNock}, {kThird.address, 2 * kNock}, {kFourth.address, 3 * kNock}});
  ASSERT_TRUE(three) << three.message();
  EXPECT_MINED(settle(devnet, three->base64_tx));
  EXPECT_EQ(balance(devnet, kPayee.address), 6 * kNock);
  EXPECT_EQ(balance(devnet, kThird.address), 2 * kNock);
  EXPECT_EQ(balance(devnet, kFourth.address), 3 * kNock);
  EXPECT_EQ(balance(devnet, kOwner.address),
            1000 * kNock - 11 * kNock - one->fee_paid - three->fee_paid);
}

// Notes of 40 and 30 nock cannot each cover 50 nock, so the payment must use both inputs.
TEST_F(DevnetAcceptance, TwoInputsPrivateOutputsAndSendAll) {
  const auto g = genesis({{own_lock(kOwner), 40 * kNock}, {own_lock(kOwner), 30 * kNock}});
  DevnetProcess devnet(g.file);
  auto two = pay(devnet.notes_of(kOwner.address), {{kPayee.address, 50 * kNock}},
                 {true, std::nullopt, false});
  ASSERT_TRUE(two) << two.message();
  EXPECT_EQ(two->input_notes.size(), 2u);
  EXPECT_MINED(settle(devnet, two->base64_tx));
  EXPECT_EQ(balance(devnet, kPayee.address), 50 * kNock);

  const auto left = devnet.notes_of(kOwner.address);
  // The largest amount the remaining notes can send to the third key after the fee. Sending it
  // must leave the owner with nothing.
  auto max = max_send_amount(kOwner.address, left.dump(), kThird.address, false, std::nullopt);
  ASSERT_TRUE(max) << max.message();
  auto all = pay(left, {{kThird.address, *max}});
  ASSERT_TRUE(all) << all.message();
  EXPECT_MINED(settle(devnet, all->base64_tx));
  EXPECT_EQ(balance(devnet, kOwner.address), 0u);
  EXPECT_EQ(balance(devnet, kThird.address), *max);
}

// Owner and payee sign the same draft separately, and their copies are merged. A single signature
// makes a partial draft, which only the partial verifier accepts.
TEST_F(DevnetAcceptance, TwoOfThreeSignedSeparatelyAndMerged) {
  const test::Key signers[] = {kOwner, kPayee, kThird};
  const auto lock = devnet::testkit::pkh_lock(2, signers);
  const auto g = genesis({{lock, 100 * kNock, true}});
  DevnetProcess devnet(g.file);
  PaymentOptions cosigned;
  cosigned.cosigned = true;
  auto draft = compose_unsigned_tx(kOwner.address, g.records.dump(),
                                   {{kFourth.address, 10 * kNock}}, cosigned);
  ASSERT_TRUE(draft) << draft.message();

  auto by_owner = sign_tx_jam(kOwner.secret, draft->base64_tx);
  auto by_payee = sign_tx_jam(kPayee.secret, draft->base64_tx);
  ASSERT_TRUE(by_owner && by_payee);
  EXPECT_EQ(by_owner->spends_signed, 1u);
  auto partial = inspect_tx_jam(by_owner->base64_tx);
  ASSERT_TRUE(partial);
  EXPECT_FALSE((*partial)["spends"][0]["isFullySigned"].get<bool>());
  EXPECT_EQ(verify_signed_draft(draft->base64_tx, by_owner->base64_tx).message(),
            "transaction is not fully signed");
  EXPECT_TRUE(verify_partial_signed_draft(draft->base64_tx, by_owner->base64_tx));

  auto merged = merge_signed_tx(*chain::base64_decode(by_owner->base64_tx),
                                *chain::base64_decode(by_payee->base64_tx));
  ASSERT_TRUE(merged) << merged.message();
  const auto merged_b64 = chain::base64_encode(*merged);
  EXPECT_TRUE(verify_signed_draft(draft->base64_tx, merged_b64));

  // A third signer finds the spend complete and adds nothing.
  auto third = sign_tx_jam(kThird.secret, merged_b64);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->spends_signed, 0u);
  auto by_third = sign_tx_jam(kThird.secret, draft->base64_tx);
  ASSERT_TRUE(by_third);
  auto over = merge_signed_tx(*merged, *chain::base64_decode(by_third->base64_tx));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.message(), "merged signatures exceed the spend's threshold");

  EXPECT_MINED(settle(devnet, merged_b64));
  EXPECT_EQ(balance(devnet, kFourth.address), 10 * kNock);
}

// A copy of a signed wallet-form transaction with one spend changed by `edit`.
std::string edited(const std::string& base64_tx,
                   const std::function<void(chain::Arena&, chain::SpendV1&)>& edit) {
  auto tx = chain::decode_transaction_text(base64_tx);
  EXPECT_TRUE(tx);
  auto& d = **tx;
  edit(d.arena, std::get<chain::SpendV1>(d.spends.items[0].spend));
  const chain::WalletTransaction out{chain::to_b58(chain::transaction_id(d.arena, d.spends)),
                                     d.spends};
  return chain::base64_encode(chain::jam(d.arena, chain::encode(d.arena, out)));
}

// Signs the spend's signature hash over its seeds and fee, and appends the entry to the spend's
// existing signatures.
void add_signature(chain::Arena& arena, chain::SpendV1& spend, const test::Key& key) {
  auto entry = chain::cheetah::sign_pkh_entry(key.secret,
                                              chain::signature_hash(arena, spend.seeds, spend.fee));
  auto entries = spend.witness.signatures.items;
  entries.push_back(*entry);
  spend.witness.signatures = *chain::make_pkh_signatures(arena, entries);
}

TEST_F(DevnetAcceptance, MutationsAreRefused) {
  const test::Key signers[] = {kOwner, kPayee, kThird};
  const auto multi = devnet::testkit::pkh_lock(2, signers);
  const auto g = genesis({{own_lock(kOwner), 100 * kNock}, {multi, 100 * kNock, true}});
  DevnetProcess devnet(g.file);
  const nlohmann::json own_notes = nlohmann::json::array({g.records[0]});

  // One nick less fee: the nick goes to the payee, the owner signs again.
  auto draft = compose_unsigned_tx(kOwner.address, own_notes.dump(), {{kPayee.address, kNock}}, {});
  ASSERT_TRUE(draft);
  // The fee drops by one and the first seed's gift rises by one, so inputs still balance. Only the
  // fee rule can refuse it.
  const auto cheaper = edited(draft->base64_tx, [](chain::Arena& arena, chain::SpendV1& spend) {
    spend.fee -= 1;
    auto seeds = spend.seeds.items;
    seeds[0].gift += 1;
    spend.seeds = *chain::make_seeds(arena, seeds);
  });
  auto cheaper_signed = sign_tx_jam(kOwner.secret, cheaper);
  ASSERT_TRUE(cheaper_signed);
  auto refused = devnet.submit(raw_jam(cheaper_signed->base64_tx));
  EXPECT_FALSE(refused.value("accepted", true)) << refused.dump();
  EXPECT_NE(refused.value("reason", "").find("v1-insufficient-fee"), std::string::npos);

  // A signature from a key the lock does not list.
  const auto stranger = edited(draft->base64_tx, [](chain::Arena& arena, chain::SpendV1& spend) {
    add_signature(arena, spend, kFourth);
  });
  refused = devnet.submit(raw_jam(stranger));
  EXPECT_FALSE(refused.value("accepted", true)) << refused.dump();
  EXPECT_NE(refused.value("reason", "").find("does not list"), std::string::npos);

  // An (m+1)-th signature on a fully signed 2-of-3 spend.
  PaymentOptions cosigned;
  cosigned.cosigned = true;
  const nlohmann::json multi_notes = nlohmann::json::array({g.records[1]});
  auto multi_draft =
      compose_unsigned_tx(kOwner.address, multi_notes.dump(), {{kFourth.address, kNock}}, cosigned);
  ASSERT_TRUE(multi_draft) << multi_draft.message();
  // All three signers of the 2-of-3 lock sign, one more than the threshold of exactly 2.
  const auto three = edited(multi_draft->base64_tx, [](chain::Arena& arena, chain::SpendV1& spend) {
    for (const auto& k : {kOwner, kPayee, kThird}) add_signature(arena, spend, k);
  });
  refused = devnet.submit(raw_jam(three));
  EXPECT_FALSE(refused.value("accepted", true)) << refused.dump();
  EXPECT_NE(refused.value("reason", "").find("exactly 2"), std::string::npos);

  // The honest versions of both pass.
  auto honest = sign_tx_jam(kOwner.secret, draft->base64_tx);
  ASSERT_TRUE(honest);
  EXPECT_MINED(settle(devnet, honest->base64_tx));
}

// The note opens at height 5. After two blocks the chain is at 2, and the engine, told height 2,
// finds no input it may spend.
TEST_F(DevnetAcceptance, TimeLockedNoteOpensAtItsHeight) {
  const auto locked = devnet::testkit::timelocked_lock(kOwner, {}, {5, std::nullopt});
  const auto g = genesis({{locked, 200 * kNock, true}});
  DevnetProcess devnet(g.file);
  devnet.mine(2);
  PaymentOptions at_two;
  at_two.chain_height = 2;
  auto early = pay(g.records, {{kPayee.address, kNock}}, at_two);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.message(), "no spendable inputs");

  // Built for height 5, offered at height 3: the chain refuses it.
  PaymentOptions at_five;
  at_five.chain_height = 5;
  // The engine takes the height from the options and does not ask the devnet, so a payment built
  // for height 5 can be offered early.
  auto payment = pay(g.records, {{kPayee.address, kNock}}, at_five);
  ASSERT_TRUE(payment) << payment.message();
  auto refused = devnet.submit(raw_jam(payment->base64_tx));
  EXPECT_FALSE(refused.value("accepted", true)) << refused.dump();
  EXPECT_NE(refused.value("reason", "").find("timelock"), std::string::npos);

  devnet.mine(2);  // the next block is 5
  EXPECT_MINED(settle(devnet, payment->base64_tx));
  EXPECT_EQ(balance(devnet, kPayee.address), kNock);
}

TEST_F(DevnetAcceptance, KeyListedUnderATimCondition) {
  // Unlike the previous test, the single-key timelocked lock has {1, none} as its first timelock
  // argument and nothing as its second. After one block the owner can spend at height 1.
  const auto lock = devnet::testkit::timelocked_lock(kOwner, {1, std::nullopt}, {});
  const auto g = genesis({{lock, 200 * kNock, true}});
  DevnetProcess devnet(g.file);
  devnet.mine(1);
  PaymentOptions at_one;
  at_one.chain_height = 1;
  auto payment = pay(g.records, {{kPayee.address, 3 * kNock}}, at_one);
  ASSERT_TRUE(payment) << payment.message();
  EXPECT_MINED(settle(devnet, payment->base64_tx));
  EXPECT_EQ(balance(devnet, kPayee.address), 3 * kNock);
}

// Composer drafts: every lock it builds for outputs, and spends from the locks it can spend.
TEST_F(DevnetAcceptance, ComposedOutputsUnderEveryLockKind) {
  const auto g = genesis({{own_lock(kOwner), 900 * kNock}});
  DevnetProcess devnet(g.file);
  const nlohmann::json outputs = nlohmann::json::array(
      {{{"recipient", {{"m", 2}, {"pkhs", {kPayee.address, kThird.address}}}}, {"amount", kNock}},
       {{"recipient", kPayee.address}, {"amount", 2 * kNock}, {"timelock", {{"abs_min", 3}}}},
       {{"recipient", kPayee.address}, {"amount", 3 * kNock}, {"hashlock", {kThird.address}}},
       {{"recipient", kThird.address}, {"amount", 4 * kNock}, {"lock_root_only", true}},
       {{"recipient", kThird.address}, {"amount", 5 * kNock}, {"burn", true}},
       {{"amount", 6 * kNock},
        {"or_branches", nlohmann::json::array(
                            {{{"recipient", kPayee.address}, {"hashlock", {kFourth.address}}},
                             {{"recipient", kOwner.address}, {"timelock", {{"abs_min", 40}}}}})}}});
  const nlohmann::json input = {{"source_pkh", kOwner.address},
                                {"notes", test::compose_notes(devnet.notes_of(kOwner.address))},
                                {"outputs", outputs},
                                {"current_height", 0}};
  auto draft = compose_tx_v1_min_inputs(input.dump());
  ASSERT_TRUE(draft) << draft.message();
  auto signed_tx = sign_tx_jam(kOwner.secret, chain::base64_encode(draft->wallet_jam));
  ASSERT_TRUE(signed_tx) << signed_tx.message();
  EXPECT_EQ(signed_tx->spends_signed, 1u);
  EXPECT_MINED(settle(devnet, signed_tx->base64_tx));
  const uint64_t fee = nlohmann::json::parse(draft->summary_json)["total_fees"];
  EXPECT_EQ(balance(devnet, kOwner.address), 900 * kNock - 21 * kNock - fee);
}

TEST_F(DevnetAcceptance, ComposedClaimOfAHashedTimelockNote) {
  chain::Arena arena;
  // The claim later reveals an arbitrary two-atom tuple as the preimage. Its hash, in base58, is
  // the hashlock commitment of the payee's branch.
  const auto preimage = arena.tuple({arena.atom(0x6e65706f), arena.atom(42)});
  const auto commitment = chain::to_b58(*chain::hash_value_tree(arena, preimage));
  const nlohmann::json branches =
      nlohmann::json::array({{{"recipient", kPayee.address}, {"hashlock", {commitment}}},
                             {{"recipient", kOwner.address}, {"timelock", {{"abs_min", 50}}}}});
  const nlohmann::json spec = {{"or_branches", branches}};
  // The note's lock, as the composer builds it for an output.
  const nlohmann::json probe = {
      {"source_pkh", kOwner.address},
      {"notes", test::compose_notes(test::wallet_notes(kOwner, {900 * kNock}))},
      {"outputs", nlohmann::json::array({{{"amount", kNock}, {"or_branches", branches}}})}};
  auto built = compose_tx_v1_min_inputs(probe.dump());
  ASSERT_TRUE(built) << built.message();
  auto tx = chain::decode_transaction_jam(built->wallet_jam);
  ASSERT_TRUE(tx);
  std::optional<chain::Lock> htlc;
  const auto root = compose_tx_v1_recipient_address(spec.dump());
  ASSERT_TRUE(root) << root.message();
  for (const auto& seed : std::get<chain::SpendV1>((*tx)->spends.items[0].spend).seeds.items) {
    if (chain::to_b58(seed.lock_root) != *root) continue;
    for (const auto& entry : seed.note_data.items)
      if (entry.key == chain::kNoteDataLockKey)
        htlc = *chain::decode_lock_data((*tx)->arena, entry.value);
  }
  ASSERT_TRUE(htlc);
  // A genesis note is placed under the recovered lock without note data, so the claim must supply
  // the branches itself.
  const auto g = genesis({{*htlc, 300 * kNock}});
  DevnetProcess devnet(g.file);
  const auto jam = chain::jam(arena, preimage);
  // The payee claims through branch 0, the hashlock, with the jammed preimage. manual_inputs set
  // to true offers every listed note.
  const nlohmann::json claim = {
      {"source_pkh", kPayee.address},
      {"source_or_lock",
       {{"branches", branches}, {"spend_branch", 0}, {"preimages", nlohmann::json::array({jam})}}},
      {"notes", test::compose_notes(g.records)},
      {"manual_inputs", true},
      {"outputs", nlohmann::json::array({{{"recipient", kThird.address}, {"amount", 7 * kNock}}})}};
  auto draft = compose_tx_v1_unsigned(claim.dump());
  ASSERT_TRUE(draft) << draft.message();
  auto signed_tx = sign_tx_jam(kPayee.secret, chain::base64_encode(draft->wallet_jam));
  ASSERT_TRUE(signed_tx) << signed_tx.message();
  EXPECT_MINED(settle(devnet, signed_tx->base64_tx));
  EXPECT_EQ(balance(devnet, kThird.address), 7 * kNock);

  // Without the preimage the claim branch is not spendable.
  nlohmann::json bare = claim;
  bare["source_or_lock"]["preimages"] = nlohmann::json::array();
  EXPECT_EQ(compose_tx_v1_unsigned(bare.dump()).message(), "manual input is not spendable");
}

TEST_F(DevnetAcceptance, ComposedMultisigSpendSignedOutside) {
  const test::Key signers[] = {kOwner, kPayee, kThird};
  const auto lock = devnet::testkit::pkh_lock(2, signers);
  const auto g = genesis({{lock, 100 * kNock}});
  DevnetProcess devnet(g.file);
  const nlohmann::json input = {
      {"source_pkh", chain::to_b58(chain::lock_root(lock))},
      {"source_multisig", {{"m", 2}, {"pkhs", {kOwner.address, kPayee.address, kThird.address}}}},
      {"notes", test::compose_notes(g.records)},
      {"outputs", nlohmann::json::array({{{"recipient", kFourth.address}, {"amount", kNock}}})}};
  auto draft = compose_tx_v1_min_inputs(input.dump());
  ASSERT_TRUE(draft) << draft.message();
  auto parsed = ParsedTransaction::parse(draft->wallet_jam);
  ASSERT_TRUE(parsed);
  const auto inputs = parsed->get_signing_inputs();
  const auto over = *chain::from_b58(inputs[0]["sig_hash"].get<std::string>());
  nlohmann::json signatures = nlohmann::json::array();
  // The third signer signs before the owner, the reverse of the lock's listing, and the pair is
  // still applied and mined.
  for (const auto& key : {kThird, kOwner}) {
    auto entry = chain::cheetah::sign_pkh_entry(key.secret, over);
    signatures.push_back(
        {{"name", inputs[0]["name"]},
         {"pubkey", chain::cheetah::point_text(chain::cheetah::to_point(entry->pubkey))},
         {"chal", entry->signature.chal},
         {"sig", entry->signature.sig}});
  }
  ASSERT_TRUE(parsed->apply_signatures(signatures));
  EXPECT_MINED(settle(devnet, chain::base64_encode(parsed->to_bytes())));
  EXPECT_EQ(balance(devnet, kFourth.address), kNock);
}

}  // namespace
}  // namespace quillory::tx
