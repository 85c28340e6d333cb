/*
 * Tests parse_wallet_keyfile, which decodes a jammed list of keyfile entries and sums them up into
 * seed phrases, per-kind counts, the total entry count and coil versions. ChainSample reads a hex
 * fixture from QUILLORY_TEST_DATA_DIR. The other tests build entries in an Arena and jam them with
 * chain::jam, so the jam encoding and the parser must agree. Limits checks the kKeyfileMaxEntries
 * bound and the messages for input that is empty or has no entries.
 */
#include "quillory/keys/keyfile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "quillory/chain/jam.hpp"
#include "test_util.hpp"

namespace quillory::keys {
namespace {

using chain::Arena;
using chain::Noun;

// keys.export in the chain's layout, assembled by hand: seed, master public coil, master private
// coil of the published version-1 test key.
std::vector<uint8_t> sample_keyfile() {
  // `in >> hex` reads one whitespace-delimited token, so the fixture must hold the hex with no
  // inner spaces. If the file is missing, hex stays empty and from_hex returns no bytes.
  std::ifstream in(std::string(QUILLORY_TEST_DATA_DIR) + "/keys-export-sample.hex");
  std::string hex;
  in >> hex;
  return test::from_hex(hex);
}

// [path [tag data]] with a one-segment path.
Noun entry(Arena& arena, std::string_view tag, Noun data) {
  return arena.cell(arena.list(std::vector<Noun>{arena.cord("keys")}),
                    arena.cell(arena.cord(tag), data));
}

TEST(Keyfile, ChainSample) {
  auto bytes = sample_keyfile();
  // Trailing zero bytes after the jammed noun are tolerated.
  bytes.insert(bytes.end(), 5, 0);  // tool padding
  auto summary = parse_wallet_keyfile(bytes);
  ASSERT_TRUE(summary.ok()) << summary.message();
  ASSERT_EQ(summary->seedphrases.size(), 1u);
  // Only the first three words of the phrase are compared.
  EXPECT_EQ(summary->seedphrases[0].str().substr(0, 15), "route run sing ");
  EXPECT_EQ(summary->coil_pub_count, 1u);
  EXPECT_EQ(summary->coil_prv_count, 1u);
  EXPECT_EQ(summary->entry_count, 3u);
  // In both tests, versions has as many elements as coil_prv_count.
  EXPECT_EQ(summary->versions, std::vector<uint8_t>{1});
}

TEST(Keyfile, EntriesOfEveryKind) {
  Arena arena;
  // The first coil entry wraps [coil_key 7] under a "coil" tag. The second is bare and reads as
  // version 0.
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
  // entry_count counts every list item, including the unknown tag and the bare atom, which gives
  // 9.
  auto summary = parse_wallet_keyfile(chain::jam(arena, arena.list(entries)));
  ASSERT_TRUE(summary.ok()) << summary.message();
  ASSERT_EQ(summary->seedphrases.size(), 2u);
  EXPECT_EQ(summary->seedphrases[0].str(), "first phrase");
  EXPECT_EQ(summary->seedphrases[1].str(), "second phrase");
  EXPECT_EQ(summary->label_count, 1u);
  EXPECT_EQ(summary->watch_count, 1u);
  EXPECT_EQ(summary->coil_prv_count, 2u);
  EXPECT_EQ(summary->entry_count, 9u);
  // The "coil" text atom as a version reads as its low byte, 0x63.
  EXPECT_EQ(summary->versions, (std::vector<uint8_t>{0x63, 0}));
  EXPECT_EQ(summary->to_json().str(),
            "{\"seedphrases\":[\"first phrase\",\"second phrase\"],\"coil_pub_count\":0,"
            "\"coil_prv_count\":2,\"label_count\":1,\"watch_count\":1,\"entry_count\":9,"
            "\"versions\":[99,0]}");
}

TEST(Keyfile, Limits) {
  Arena arena;
  // Exactly kKeyfileMaxEntries entries are accepted, and one more is rejected.
  std::vector<Noun> entries(kKeyfileMaxEntries, entry(arena, "label", arena.atom(1)));
  EXPECT_TRUE(parse_wallet_keyfile(chain::jam(arena, arena.list(entries))).ok());
  entries.push_back(entries.back());
  EXPECT_EQ(parse_wallet_keyfile(chain::jam(arena, arena.list(entries))).message(),
            "keyfile too large");
  // A jammed bare atom 0 is an empty list, so there are no entries.
  EXPECT_EQ(parse_wallet_keyfile(chain::jam(arena, arena.atom(0))).message(),
            "no entries found (is this a keys.export file?)");
  // Empty input cannot be decoded as a jammed noun at all.
  EXPECT_EQ(parse_wallet_keyfile(std::vector<uint8_t>{}).message(), "not a valid jammed noun");
}

}  // namespace
}  // namespace quillory::keys
