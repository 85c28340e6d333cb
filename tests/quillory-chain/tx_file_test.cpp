/*
 * Checks how transaction files are decoded. Text input is trimmed, base64-decoded and cued into a
 * noun. The noun is then classified as a raw V1, raw V0 or wallet transaction, and its id is
 * recomputed and checked. Raw and wallet jams must convert in both directions and come back byte
 * for byte. The summary view and signers_complete are checked against edited signatures, and the
 * noun inspector against its budgets. Fixtures are read as bytes and re-encoded as base64, so the
 * text path and the jam path decode the same transaction.
 */
#include "quillory/chain/tx_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"
#include "quillory/chain/base64.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/inspect.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/tx_view.hpp"

namespace quillory::chain {
namespace {

using testing::read_fixture;
using testing::without_padding;

// A five-atom tuple with the shape of a digest. It is used as the stored id of an edited
// transaction, so that the id disagrees with the one recomputed from the spends.
Noun digest_noun_for_test(Arena& arena) {
  return arena.tuple({arena.atom(1), arena.atom(2), arena.atom(3), arena.atom(4), arena.atom(5)});
}

// Turns a fixture's bytes into the base64 text form that decode_transaction_text accepts.
std::string fixture_text(const char* name) { return base64_encode(read_fixture(name)); }

TEST(Base64, RoundTripsAndNamesTheFault) {
  // Lengths 0 through 6 hit each remainder modulo 3 at least twice, so no padding, one '=' and two
  // '=' are all round-tripped. Bytes from 0xf0 upward set high bits in the encoded symbols.
  for (std::size_t n = 0; n < 7; ++n) {
    std::vector<uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(0xf0 + i);
    EXPECT_EQ(*base64_decode(base64_encode(bytes)), bytes);
  }
  EXPECT_EQ(base64_encode(std::vector<uint8_t>{'M', 'a'}), "TWE=");
  // Each refusal has its own text. "TWE" has a length that is not a multiple of 4. Symbol 33 ('!')
  // sits at offset 2. In "TWF=" the last symbol sets bits beyond the two encoded bytes, while
  // "TWE=" is accepted above. "T=E=" has padding before the end.
  EXPECT_EQ(base64_decode("TWE").message(), "invalid length 3");
  EXPECT_EQ(base64_decode("TW!=").message(), "invalid symbol 33 at offset 2");
  EXPECT_EQ(base64_decode("TWF=").message(), "invalid trailing bits");
  EXPECT_EQ(base64_decode("T=E=").message(), "invalid padding");
}

TEST(TransactionFile, DecodesEachFormWithItsRecomputedId) {
  // A leading space and newline and a trailing newline are accepted, so surrounding white space is
  // stripped before base64 decoding.
  auto raw = decode_transaction_text("  \n" + fixture_text("v1/raw-tx.jam") + "\n");
  ASSERT_TRUE(raw.ok()) << raw.message();
  EXPECT_STREQ(form_name((*raw)->form), "rawTransactionV1");
  EXPECT_EQ(to_b58((*raw)->id), "6Qok6ehnBaxMopHHHXM8Efwv7Yf29phVFNodoWWw9xEmwYnxapddmjN");

  auto legacy = decode_transaction_text(fixture_text("v0/raw-tx.jam"));
  ASSERT_TRUE(legacy.ok()) << legacy.message();
  EXPECT_STREQ(form_name((*legacy)->form), "rawTransactionV0");
  // A V0 raw transaction decodes and is named, but both conversions refuse it with the same
  // message.
  EXPECT_EQ(to_raw_jam(**legacy).message(),
            "toWalletTxJam does not yet support V0 raw transactions");
  EXPECT_EQ(to_wallet_jam(**legacy).message(),
            "toWalletTxJam does not yet support V0 raw transactions");
}

TEST(TransactionFile, WalletAndRawConvertBothWaysWithEqualIds) {
  auto raw = decode_transaction_jam(read_fixture("v1/raw-tx.jam")).value();
  const auto wallet_jam = to_wallet_jam(*raw).value();
  auto wallet = decode_transaction_jam(wallet_jam);
  ASSERT_TRUE(wallet.ok()) << wallet.message();
  EXPECT_STREQ(form_name((*wallet)->form), "walletTransaction");
  // The wallet form carries the same id as the raw form, and its wallet_name is the base58 text of
  // that id.
  EXPECT_EQ((*wallet)->id, raw->id);
  EXPECT_EQ((*wallet)->wallet_name, to_b58(raw->id));
  const auto back = to_raw_jam(**wallet).value();
  // Converting back gives the fixture's bytes once without_padding is applied, not the file as
  // read.
  EXPECT_EQ(back, without_padding(read_fixture("v1/raw-tx.jam")));
  auto again = decode_transaction_jam(back).value();
  // Converting the round-tripped raw form to a wallet again gives the identical jam, so repeated
  // conversion is stable.
  EXPECT_EQ(to_wallet_jam(*again).value(), wallet_jam);
}

TEST(TransactionFile, RefusesWithTheExactTexts) {
  // A text of exactly kTransactionTextLimit characters passes the size check, and one more
  // character fails it. The two results differ, so the size check runs before base64 decoding.
  const std::string limit_text(kTransactionTextLimit, 'A');
  EXPECT_EQ(decode_transaction_text(limit_text + "A").message(), "transaction exceeds size limit");
  // Exactly at the limit the text is decoded (and fails later, at cue).
  EXPECT_NE(decode_transaction_text(limit_text).message(), "transaction exceeds size limit");
  EXPECT_EQ(decode_transaction_text("abc").message(),
            "failed to decode base64 jam: invalid length 3");
  // "AAAA" is valid base64 for three zero bytes, so this failure comes from cue running out of
  // input.
  EXPECT_EQ(decode_transaction_text("AAAA").message(), "failed to cue jammed noun: UnexpectedEof");
  Arena arena;
  const auto atom_jam = jam(arena, arena.atom(7));
  // An atom and a cell headed by a cord are both refused with the same shape message.
  EXPECT_EQ(decode_transaction_jam(atom_jam).message(),
            "unrecognized noun shape; cannot decode as wallet transaction or raw transaction");
  const auto junk = jam(arena, arena.cell(arena.cord("hello"), Noun()));
  EXPECT_EQ(decode_transaction_jam(junk).message(),
            "unrecognized noun shape; cannot decode as wallet transaction or raw transaction");
  // A raw transaction whose stored id is not the recomputed one.
  auto raw = decode_transaction_jam(read_fixture("v1/raw-tx.jam")).value();
  Arena edit;
  // Copies the spends (the tail of the tail of the raw noun) into a new arena and rebuilds [1
  // digest spends]. The result keeps the layout of a V1 raw transaction, but its stored id does
  // not match the recomputed one.
  const Noun spends = copy_noun(edit, raw->arena, raw->arena.tail(raw->arena.tail(raw->noun)));
  const Noun tampered = edit.tuple({edit.atom(1), digest_noun_for_test(edit), spends});
  EXPECT_EQ(decode_transaction_jam(jam(edit, tampered)).message(), "invalid raw transaction ID");
}

TEST(TransactionView, SummarisesSpendsAndOutputs) {
  auto tx = decode_transaction_jam(read_fixture("v1/raw-tx.jam")).value();
  // The view reports the format, the fee paid, each spend's sigHash, signers and completeness, and
  // each output's gift and lockRoot. The expected values are fixed by the fixture.
  const auto view = transaction_view(*tx);
  EXPECT_EQ(view["format"], "rawTransactionV1");
  EXPECT_EQ(view["feePaid"], 1024);
  ASSERT_EQ(view["spends"].size(), 1u);
  const auto& spend = view["spends"][0];
  EXPECT_EQ(spend["sigHash"], "QafbuviTjvaA2NuwP3VhDw8N3TY8R8KE9PMm4uumgyFJy7nUK6Cf3e");
  EXPECT_EQ(spend["signedBy"].size(), 2u);
  EXPECT_TRUE(spend["isFullySigned"]);
  ASSERT_EQ(view["outputs"].size(), 1u);
  EXPECT_EQ(view["outputs"][0]["gift"], 498976);
  EXPECT_EQ(view["outputs"][0]["lockRoot"],
            "7VWx4aEJHKRHcggzpd1Jygp3juZXX35sEurbrYkWweLfQ69LYp5eNyp");

  // v1 refers into the decoded transaction, so the later edits change it in place. altered is a
  // separate copy.
  auto& v1 = std::get<SpendV1>(tx->spends.items[0].spend);
  auto altered = v1;
  // Flipping one bit of the second signature keeps the signature count the same, yet
  // signers_complete turns false.
  altered.witness.signatures.items[1].signature.sig[0] ^= 1;  // no longer verifies
  EXPECT_FALSE(signers_complete(tx->arena, altered));
  // Drops the second signature and rebuilds a one-node shape: both child slots hold one -1 and the
  // root is 0. The tree still matches its single item, so the false result rests on the count, not
  // on a malformed shape.
  v1.witness.signatures.items.pop_back();  // one of two: no longer exactly m
  v1.witness.signatures.shape.left.assign(1, -1);
  v1.witness.signatures.shape.right.assign(1, -1);
  v1.witness.signatures.shape.root = 0;
  EXPECT_FALSE(signers_complete(tx->arena, v1));
}

TEST(Inspect, ViewsAtomsListsAndCellsWithinABudget) {
  Arena arena;
  const Noun items[] = {arena.cord("hi"), arena.atom(0x1ff),
                        arena.cell(arena.atom(1), arena.atom(2))};
  // The list holds a cord, the atom 0x1ff and a cell.
  auto view = inspect_noun(jam(arena, arena.list(items)));
  ASSERT_TRUE(view.ok());
  const auto& list = (*view)["items"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["text"], "hi");
  EXPECT_EQ(list[1]["num"], "511");
  EXPECT_EQ(list[1]["hex"], "0x01ff");
  // 0x1ff appears as decimal "511" and as hex padded to whole bytes ("0x01ff"), with no text
  // field.
  EXPECT_FALSE(list[1].contains("text"));
  EXPECT_EQ(list[2]["head"]["num"], "1");
  EXPECT_FALSE((*view)["truncated"]);

  std::vector<Noun> many(1000, arena.atom(5));
  // With the budget {50, 10, 8}, the 1000-item list shows 10 items and sets truncated.
  auto big = inspect_noun(jam(arena, arena.list(many)), {50, 10, 8});
  ASSERT_TRUE(big.ok());
  EXPECT_EQ((*big)["items"].size(), 10u);
  EXPECT_TRUE((*big)["truncated"]);
  Noun deep = arena.atom(1);
  // Builds a chain of cells nested 100 deep through the head. With {1000, 10, 4}, the view stops
  // after four heads and marks the next level elided.
  for (int i = 0; i < 100; ++i) deep = arena.cell(deep, arena.atom(2));
  auto nested = noun_view(arena, deep, {1000, 10, 4});
  EXPECT_TRUE(nested["head"]["head"]["head"]["head"]["elided"]);
}

}  // namespace
}  // namespace quillory::chain
