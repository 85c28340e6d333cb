/*
 * Tests the JSON form of nouns, where an atom is a lowercase 0x hex string and a cell is a
 * two-element array, against jam bytes. noun_from_nested and nested_from_noun are checked to be
 * exact inverses on the chain fixtures. Each refusal is matched by its exact message, including
 * the depth and size limits.
 */
#include "quillory/chain/nested_noun.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::chain {
namespace {

using nlohmann::json;

// Builds the noun in a fresh arena and jams it. On failure it records the error and returns no
// bytes, so the caller's byte comparison fails instead of dereferencing an empty result.
std::vector<uint8_t> jam_of(const json& nested) {
  Arena arena;
  auto noun = noun_from_nested(arena, nested);
  EXPECT_TRUE(noun.ok()) << nested.dump() << ": " << noun.message();
  return noun ? jam(arena, *noun) : std::vector<uint8_t>{};
}

TEST(NestedNoun, EveryChainFixtureComesBackBitForBit) {
  for (const char* file : {"v1/raw-tx.jam", "v1/note.jam", "v0/raw-tx.jam", "v0/note.jam"}) {
    // Fixtures are compared without padding, since jam of the rebuilt noun yields only the
    // canonical bytes.
    const auto canonical = testing::without_padding(testing::read_fixture(file));
    Arena arena;
    auto noun = cue(arena, canonical);
    ASSERT_TRUE(noun.ok()) << file;
    auto nested = nested_from_noun(arena, *noun);
    ASSERT_TRUE(nested.ok()) << file << ": " << nested.message();
    // Dumping and reparsing sends the value through JSON text, so the round trip also covers
    // serialisation.
    EXPECT_EQ(jam_of(json::parse(nested->dump())), canonical) << file;
  }
}

TEST(NestedNoun, AtomsAreHexadecimalAndCellsArePairs) {
  // The canonical jam of [1 1] (the cue-test fixture is a non-minimal form of it).
  EXPECT_EQ(jam_of(json::array({"0x1", "0x1"})), (std::vector<uint8_t>{0x31, 0x03}));
  Arena arena;
  auto loose = cue(arena, testing::read_fixture("cue-test.jam"));
  ASSERT_TRUE(loose.ok());
  EXPECT_EQ(nested_from_noun(arena, *loose)->dump(), R"(["0x1","0x1"])");

  // The last atom is wider than 64 bits, so wide atoms must keep all their hex digits both ways.
  for (const char* atom : {"0x0", "0x7", "0xab", "0x100", "0x1000000000000000000000000000000"}) {
    Arena a;
    auto noun = noun_from_nested(a, atom);
    ASSERT_TRUE(noun.ok()) << atom;
    EXPECT_EQ(nested_from_noun(a, *noun)->get<std::string>(), atom);
  }
  Arena a;
  // Leading zeros and upper-case digits are accepted on input, but output is normalised: 0x00AB
  // comes back as 0xab.
  EXPECT_EQ(nested_from_noun(a, *noun_from_nested(a, "0x00AB"))->get<std::string>(), "0xab");
}

TEST(NestedNoun, MalformedInputIsRefusedWithItsReason) {
  const struct {
    json nested;
    const char* message;
  } cases[] = {
      {"12", "an atom must be a 0x-prefixed hexadecimal text"},
      {"0x", "an atom must be a 0x-prefixed hexadecimal text"},
      {"0x1g", "an atom must be a 0x-prefixed hexadecimal text"},
      {12, "a noun must be an atom text or a pair [head, tail]"},
      {json::array({"0x1"}), "a cell must be a pair [head, tail]"},
      {json::array({"0x1", "0x2", "0x3"}), "a cell must be a pair [head, tail]"},
      {json::array({"0x1", nullptr}), "a noun must be an atom text or a pair [head, tail]"},
  };
  for (const auto& c : cases) {
    Arena arena;
    auto noun = noun_from_nested(arena, c.nested);
    ASSERT_FALSE(noun.ok()) << c.nested.dump();
    EXPECT_EQ(noun.message(), c.message) << c.nested.dump();
  }
  json deep = "0x0";
  // The loop wraps kMaxNestedDepth + 1 times, one level past the limit.
  for (std::size_t i = 0; i <= kMaxNestedDepth; ++i) deep = json::array({"0x1", deep});
  Arena arena;
  EXPECT_EQ(noun_from_nested(arena, deep).message(), "noun nested too deeply");
}

TEST(NestedNoun, SharedPartsThatWouldExplodeAreRefused) {
  Arena arena;
  Noun noun = arena.atom(1);
  // Each step reuses the same noun for head and tail, so the arena holds only 41 nouns while the
  // written-out tree would have 2^40 leaves.
  for (int i = 0; i < 40; ++i) noun = arena.cell(noun, noun);  // 2^40 leaves written out
  EXPECT_EQ(nested_from_noun(arena, noun).message(), "noun too large to write as nested pairs");
}

}  // namespace
}  // namespace quillory::chain
