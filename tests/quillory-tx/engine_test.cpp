// The engine's file operations and the send screen's helpers, without a devnet.
#include "quillory/tx/engine.hpp"

#include <gtest/gtest.h>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tx_file.hpp"
#include "tx_support.hpp"

namespace quillory::tx {
namespace {

// Fixed test keys: kOwner owns every note these tests build, and kPayee receives the payment.
const auto kOwner = test::test_key(31);
const auto kPayee = test::test_key(32);
// With test::kNock at 65536, one unit is 6,553,600 nicks.
constexpr uint64_t kUnit = 100 * test::kNock;

// An unsigned draft in wallet form: kOwner's single 10-unit note pays one unit to kPayee, returned
// as base64 text.
std::string draft() {
  return compose_unsigned_tx(kOwner.address, test::wallet_notes(kOwner, {10 * kUnit}).dump(),
                             {{kPayee.address, kUnit}}, {})
      .value()
      .base64_tx;
}

// The draft with its one spend's fee lowered by a nick and the nick given to a seed.
std::string moved_nick(const std::string& base64_tx) {
  auto tx = chain::decode_transaction_text(base64_tx).value();
  auto& spend = std::get<chain::SpendV1>(tx->spends.items[0].spend);
  // Taking one nick from the fee and adding it to the first seed keeps the spend's total
  // unchanged. Only a comparison with the approved draft can tell the two transactions apart.
  spend.fee -= 1;
  auto seeds = spend.seeds.items;
  seeds[0].gift += 1;
  // The seed list is rebuilt in the transaction's arena from the edited copy.
  spend.seeds = *chain::make_seeds(tx->arena, seeds);
  // Re-encoded as a wallet transaction named "x".
  const chain::WalletTransaction out{"x", tx->spends};
  return chain::base64_encode(chain::jam(tx->arena, chain::encode(tx->arena, out)));
}

TEST(Engine, DraftChecksCatchAChangedFeeEvenWhenSigned) {
  const auto approved = draft();
  auto honest = sign_tx_jam(kOwner.secret, approved);
  ASSERT_TRUE(honest);
  EXPECT_TRUE(verify_signed_draft(approved, honest->base64_tx));
  // The altered draft still signs (one spend signed), so the change is caught only by
  // verify_signed_draft against the approved text.
  auto altered = sign_tx_jam(kOwner.secret, moved_nick(approved));
  ASSERT_TRUE(altered);
  EXPECT_EQ(altered->spends_signed, 1u);
  EXPECT_EQ(verify_signed_draft(approved, altered->base64_tx).message(),
            "signed transaction differs from the approved draft");
}

TEST(Engine, SigningKeepsTheFormItArrivedIn) {
  const auto wallet_form = draft();
  auto raw_form = to_raw_tx_jam(wallet_form);
  ASSERT_TRUE(raw_form);
  auto signed_wallet = sign_tx_jam(kOwner.secret, wallet_form);
  auto signed_raw = sign_tx_jam(kOwner.secret, *raw_form);
  ASSERT_TRUE(signed_wallet && signed_raw);
  EXPECT_EQ(signed_wallet->format, "walletTransaction");
  EXPECT_EQ(signed_raw->format, "rawTransactionV1");
  // Wallet form and raw form sign to the same transaction id; each result reports the form its
  // input arrived in.
  EXPECT_EQ(signed_wallet->tx_id, signed_raw->tx_id);
  auto again = sign_tx_jam(kOwner.secret, signed_wallet->base64_tx);
  ASSERT_TRUE(again);
  // Signing an already signed transaction signs no further spends and keeps the id.
  EXPECT_EQ(again->spends_signed, 0u);
  EXPECT_EQ(again->tx_id, signed_wallet->tx_id);
  auto nobody = sign_tx_jam(kPayee.secret, wallet_form);
  ASSERT_TRUE(nobody);
  // A key that owns none of the spends signs nothing, which is not an error; an empty selection,
  // below, is refused.
  EXPECT_EQ(nobody->spends_signed, 0u);
  auto none_selected = sign_tx_jam_selected(kOwner.secret, wallet_form, {});
  EXPECT_EQ(none_selected.message(), "select at least one spend to sign");
}

TEST(Engine, MergeRefusesDifferentTransactions) {
  auto a = sign_tx_jam(kOwner.secret, draft());
  // Same key, but the moved nick makes the spends differ, so merging must fail.
  auto b = sign_tx_jam(kOwner.secret, moved_nick(draft()));
  ASSERT_TRUE(a && b);
  auto merged =
      merge_signed_tx(*chain::base64_decode(a->base64_tx), *chain::base64_decode(b->base64_tx));
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.message(), "transactions authorize different spends");
}

TEST(Engine, ReservedNotesAndThePreviewKey) {
  const auto notes = test::wallet_notes(kOwner, {kUnit, 2 * kUnit});
  const std::string second =
      notes[1]["firstName"].get<std::string>() + "/" + notes[1]["lastName"].get<std::string>();
  // Reserved notes are named FIRST/LAST; reserving the second note's name leaves only the first.
  auto kept = remove_reserved_notes(notes.dump(), {second});
  ASSERT_TRUE(kept);
  EXPECT_EQ(nlohmann::json::parse(*kept), nlohmann::json::array({notes[0]}));

  const std::vector<Recipient> to = {{kPayee.address, 5}};
  // The key lists recipients, privacy flag, wallet id and notes in that order. The reserved names,
  // passed as b/2 then a/1, appear sorted at the end.
  auto key = fee_preview_key(to, false, "w1", notes.dump(), {"b/2", "a/1"});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->rfind(R"({"recipients":[{"address":")" + kPayee.address +
                           R"(","gift":5}],"privateOutputs":false,"walletId":"w1","notes":[)",
                       0),
            0u)
      << *key;
  EXPECT_NE(key->find(R"("reservedNotesKey":["a/1","b/2"]})"), std::string::npos) << *key;
}

TEST(Engine, NoteChecksInOrder) {
  auto notes = test::wallet_notes(kOwner, {kUnit});
  const struct {
    const char* field;
    nlohmann::json value;
    const char* message;
  } cases[] = {
      {"version", "x", "failed to normalize version for note #0"},
      {"noteData", nlohmann::json::array(), "failed to normalize noteData for note #0"},
      {"assets", -1, "note assets must be a non-negative safe integer"},
      {"assets", 9007199254740992.0, "note assets must be a non-negative safe integer"},
      {"originPage", -5, "note originPage must be non-negative"},
      {"version", "0", "only v1 notes are supported"},
  };
  // Each case corrupts one field of an otherwise valid note, and the expected text shows which
  // check fires. For example, a version of "0" passes normalization but then fails the v1-only
  // rule.
  for (const auto& c : cases) {
    auto bad = notes;
    bad[0][c.field] = c.value;
    chain::Arena arena;
    auto parsed = parse_notes(arena, bad.dump());
    ASSERT_FALSE(parsed) << c.field;
    EXPECT_EQ(parsed.message(), c.message) << c.field;
  }
  chain::Arena arena;
  // A version given as the string "1" and null note data are both accepted.
  notes[0]["version"] = "1";
  notes[0]["noteData"] = nullptr;
  EXPECT_TRUE(parse_notes(arena, notes.dump()));
}

}  // namespace
}  // namespace quillory::tx
