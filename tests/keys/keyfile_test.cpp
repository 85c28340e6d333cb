/*
 * Tests parse_wallet_keyfile, which decodes a jammed noun holding a list of [path [tag data]]
 * entries and summarises it. The summary holds seed phrases as secret text; counts of public and
 * private coil keys, labels, watch keys and all entries; and the version read from each coil. One
 * test parses a sample keyfile given as hex, and the others build nouns in an Arena and jam them.
 * The limits test checks the entry cap and the errors for input with no entries and for bytes that
 * are not a jammed noun.
 */
#include "quillory/chain/cheetah/keyfile.hpp"

#include <gtest/gtest.h>

#include "quillory/chain/jam.hpp"
#include "test_util.hpp"

namespace quillory::keys {
namespace {

using chain::Arena;
using chain::Noun;

// Keyfile bytes in hex, split across string pieces that the compiler joins; the test reads only
// the parsed summary.
const char* kSample =
    "15f0d7caf2e605a703f036070e0deb2868c8ed8a466606e72deeccce4de60cee2eac4aed68462a286e0c2f4e26680e"
    "4d"
    "c62e6c090e67494d6f8a6ca629aac646891ef0e7cacac836948300f013b9b73aba3210b93a3790b934b73390bb3039"
    "b9"
    "b4373910b6b433343a90b9bbb036389031b6b7331033b6b7bb323990b0b332373a90ba33b63c90bbb039381033b9b2"
    "39"
    "3410ba3ab1329039b7b73b90b637bab4373790b930363a90b930b6373710bb3436b6b0b33210b9b0b1b1b737379031"
    "b4"
    "b0343910b2b2b6b4b93210b7b23a3ab9303690b931b4b7373690b13737b334b97635bb5139e0c1d58983b70df8636f"
    "69"
    "ecb8863b390006f4018591d2cb2354a1bdda6ccd2c9c38afcf324263bdea085fc7169e195cf8d341b6c896a57242f7"
    "60"
    "a1884dd488f58d4bf68f464f1c8697a8244ca188d9b2cfa53a78af6f0ad6de26c447704a7c7dfa694e471a7d242d38"
    "ba"
    "24cf414fbc59890a400099e810ec26ae4a2f39c451290800f4589b5b7f829f0270f399de2fa3f594c3e16a76a372c0"
    "83"
    "93b30f97f486eb7a5c43c22f80ffb51e0086badca4cdc20b41932907a4609ab71b73336c371ab8f57e939b07abe090"
    "bc"
    "2a";

// [path [tag data]] with a one-segment path.
Noun entry(Arena& arena, std::string_view tag, Noun data) {
  // arena.list makes the single cord into a one-element list, which serves as the path; the tag
  // and data are paired in the inner cell.
  return arena.cell(arena.list(std::vector<Noun>{arena.cord("keys")}),
                    arena.cell(arena.cord(tag), data));
}

TEST(Keyfile, ChainSample) {
  auto bytes = test::from_hex(kSample);
  // Zero bytes after the jammed noun must not make the parse fail.
  bytes.insert(bytes.end(), 5, 0);  // tool padding
  auto summary = parse_wallet_keyfile(bytes);
  ASSERT_TRUE(summary.ok()) << summary.message();
  ASSERT_EQ(summary->seedphrases.size(), 1u);
  EXPECT_EQ(summary->seedphrases[0].str().substr(0, 15), "route run sing ");
  EXPECT_EQ(summary->coil_pub_count, 1u);
  EXPECT_EQ(summary->coil_prv_count, 1u);
  EXPECT_EQ(summary->entry_count, 3u);
  EXPECT_EQ(summary->versions, std::vector<uint8_t>{1});
}

TEST(Keyfile, EntriesOfEveryKind) {
  Arena arena;
  // One private coil key, shared by both coil entries, so coil_prv_count comes to 2.
  Noun coil_key = arena.cell(arena.cord("prv"), arena.atom(5));
  std::vector<Noun> entries = {
      entry(arena, "seed", arena.cord("first phrase")),
      entry(arena, "label", arena.cord("main")),
      entry(arena, "seed", arena.cord("second phrase")),
      entry(arena, "watch-key", arena.cord("abc")),
      entry(arena, "coil", arena.cell(arena.cord("coil"), arena.cell(coil_key, arena.atom(7)))),
      entry(arena, "coil", arena.cell(coil_key, arena.atom(7))),  // legacy: version 0
      entry(arena, "seed", arena.atom(0xff)),                     // not UTF-8: skipped
      entry(arena, "first-name", arena.atom(1)),                  // unknown: counted only
      arena.atom(42),                                             // not an entry: counted only
  };
  auto summary = parse_wallet_keyfile(chain::jam(arena, arena.list(entries)));
  ASSERT_TRUE(summary.ok()) << summary.message();
  // The seed whose atom 0xff is not UTF-8, the unknown tag and the bare atom each add only to
  // entry_count, so 9 entries give 2 phrases.
  ASSERT_EQ(summary->seedphrases.size(), 2u);
  EXPECT_EQ(summary->seedphrases[0].str(), "first phrase");
  EXPECT_EQ(summary->seedphrases[1].str(), "second phrase");
  EXPECT_EQ(summary->label_count, 1u);
  EXPECT_EQ(summary->watch_count, 1u);
  EXPECT_EQ(summary->coil_prv_count, 2u);
  EXPECT_EQ(summary->entry_count, 9u);
  // The "coil" text atom as a version reads as its low byte, 0x63.
  EXPECT_EQ(summary->versions, (std::vector<uint8_t>{0x63, 0}));
  // to_json keeps the field order shown rather than sorting, and versions come out as numbers, so
  // 0x63 reads 99.
  EXPECT_EQ(summary->to_json().str(),
            "{\"seedphrases\":[\"first phrase\",\"second phrase\"],\"coil_pub_count\":0,"
            "\"coil_prv_count\":2,\"label_count\":1,\"watch_count\":1,\"entry_count\":9,"
            "\"versions\":[99,0]}");
}

TEST(Keyfile, Limits) {
  Arena arena;
  // Exactly kKeyfileMaxEntries entries still parse; one more is refused as too large.
  std::vector<Noun> entries(kKeyfileMaxEntries, entry(arena, "label", arena.atom(1)));
  EXPECT_TRUE(parse_wallet_keyfile(chain::jam(arena, arena.list(entries))).ok());
  entries.push_back(entries.back());
  EXPECT_EQ(parse_wallet_keyfile(chain::jam(arena, arena.list(entries))).message(),
            "keyfile too large");
  // A jammed atom 0 decodes but yields no entries, which gets its own message.
  EXPECT_EQ(parse_wallet_keyfile(chain::jam(arena, arena.atom(0))).message(),
            "no entries found (is this a keys.export file?)");
  // Empty input does not decode as a jammed noun at all.
  EXPECT_EQ(parse_wallet_keyfile(std::vector<uint8_t>{}).message(), "not a valid jammed noun");
}

}  // namespace
}  // namespace quillory::keys
