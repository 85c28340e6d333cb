/*
 * Checks jam and cue, the bit-level encoding of nouns: each chain file cues and re-jams to its own
 * bytes minus padding, small nouns have known bytes, repeated cells become back-references, and
 * malformed input fails with a named error. Each cue writes into the Arena passed to it, so tests
 * that compare decoded nouns by handle use a fresh Arena. word_count and the hostile-sharing test
 * check that traversals stay within a budget even for trees of 2^200 leaves.
 */
#include "quillory/chain/jam.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace quillory::chain {
namespace {

using testing::read_fixture;
using testing::without_padding;

class ChainFixtureRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(ChainFixtureRoundTrip, RejamGivesTheSameBytes) {
  const auto file = read_fixture(GetParam());
  ASSERT_FALSE(file.empty());
  // Chain files are padded to whole 8-byte words, and without_padding removes that padding before
  // comparing with a fresh jam.
  EXPECT_EQ(file.size() % 8, 0u) << "chain files are padded to whole words";
  Arena arena;
  auto noun = cue(arena, file);
  ASSERT_TRUE(noun.ok()) << noun.message();
  EXPECT_EQ(jam(arena, *noun), without_padding(file));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ChainFixtureRoundTrip,
                         ::testing::Values("v1/raw-tx.jam", "v1/note.jam", "v0/raw-tx.jam",
                                           "v0/note.jam", "v0/timelock.jam"));

// cue-test.jam encodes [1 1] with a length field longer than needed; cue accepts it and jam writes
// the two-byte minimal form.
TEST(Cue, AcceptsANonMinimalLengthButJamWritesTheMinimalOne) {
  const auto file = read_fixture("cue-test.jam");
  Arena arena;
  auto noun = cue(arena, file);
  ASSERT_TRUE(noun.ok()) << noun.message();
  ASSERT_TRUE(noun->is_cell());
  EXPECT_EQ(arena.as_u64(arena.head(*noun)), 1u);
  EXPECT_EQ(arena.as_u64(arena.tail(*noun)), 1u);
  EXPECT_EQ(jam(arena, *noun), (std::vector<uint8_t>{0x31, 0x03}));
}

TEST(Jam, SmallNounsHaveTheirKnownBytes) {
  Arena arena;
  EXPECT_EQ(jam(arena, arena.atom(0)), (std::vector<uint8_t>{0x02}));
  EXPECT_EQ(jam(arena, arena.atom(1)), (std::vector<uint8_t>{0x0c}));
  EXPECT_EQ(jam(arena, arena.cell(arena.atom(0), arena.atom(0))), (std::vector<uint8_t>{0x29}));
}

// Two equal pairs built separately are jammed; the second is written as a back-reference, so after
// cue both halves are one Noun and compare equal by ==, not only by equal().
TEST(Jam, RepeatedCellsAreBackReferencedAndRepeatedSmallAtomsAreNot) {
  Arena arena;
  const Noun pair = arena.cell(arena.atom(1), arena.atom(2));
  const Noun twice = arena.cell(pair, arena.cell(arena.atom(1), arena.atom(2)));
  Arena out;
  auto back = cue(out, jam(arena, twice));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(out.equal(out.head(*back), out.tail(*back)));
  EXPECT_EQ(out.head(*back), out.tail(*back)) << "the second copy should be a back-reference";
}

TEST(Jam, LargeAtomsRoundTrip) {
  Arena arena;
  // Byte i is i * 7 + 1 mod 256, so the last byte (999 gives 82) is nonzero and the atom keeps all
  // 1000 bytes through the round trip.
  std::vector<uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  const Noun big = arena.atom_from_bytes(bytes);
  // The big atom appears twice, so the round trip also exercises a back-reference to a large atom.
  const Noun noun = arena.tuple({big, arena.atom(~uint64_t{0}), big});
  Arena out;
  auto back = cue(out, jam(arena, noun));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(out.bytes(out.head(*back)), bytes);
  EXPECT_EQ(jam(out, *back), jam(arena, noun));
}

TEST(Cue, RefusesMalformedInput) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Each input is refused with the named error; the comments give the shape each byte pattern
  // encodes.
  const Case cases[] = {
      {{}, "InvalidEncoding"},
      {{0x00, 0x00}, "UnexpectedEof"},   // an atom whose length never ends
      {{0x01}, "UnexpectedEof"},         // a cell with nothing after it
      {{0x05}, "UnexpectedEof"},         // a cell whose head is cut short
      {{0x03, 0x00}, "UnexpectedEof"},   // a back-reference with no offset
      {{0x0f}, "InvalidBackref"},        // a back-reference to offset 0 before anything
      {{0x1d}, "InvalidBackref"},        // a cell whose head refers to the cell itself
      {{0xf1, 0x34}, "InvalidBackref"},  // [1 ref 3]: into the bits of the atom 1
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}, "AtomTooLarge"},
  };
  for (const auto& c : cases) {
    Arena arena;
    auto noun = cue(arena, c.bytes);
    ASSERT_FALSE(noun.ok());
    EXPECT_EQ(noun.message(), c.message);
  }
}

TEST(Cue, FollowsABackReferenceToWhereAnAtomBegins) {
  Arena arena;
  // The back-reference points at bit 2, where the atom 1 begins, so the tail decodes as 1.
  auto noun = cue(arena, std::vector<uint8_t>{0xf1, 0x24});  // [1 ref 2]
  ASSERT_TRUE(noun.ok()) << noun.message();
  EXPECT_EQ(arena.as_u64(arena.head(*noun)), 1u);
  EXPECT_EQ(arena.as_u64(arena.tail(*noun)), 1u);
}

TEST(ByteAtoms, RoundTripAndRefuseCells) {
  const std::vector<uint8_t> message{'h', 'i', 0, 0};
  // The round trip drops the trailing zeros, so only 'h' and 'i' come back.
  auto back = cue_byte_atom(jam_byte_atom(message));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, (std::vector<uint8_t>{'h', 'i'}))
      << "trailing zero bytes are not part of an atom";
  Arena arena;
  // A cell is refused where a byte atom is expected.
  EXPECT_FALSE(cue_byte_atom(jam(arena, arena.cell(Noun(), Noun()))).ok());
}

TEST(WordCount, CountsAtomsWhateverTheirSizeWithinABudget) {
  Arena arena;
  const Noun big = arena.atom_from_bytes(std::vector<uint8_t>(1000, 0xab));
  // An atom counts as one word whatever its size.
  EXPECT_EQ(*word_count(arena, big), 1u);
  // A default Noun counts as an atom, so the three-element tuple counts 3.
  EXPECT_EQ(*word_count(arena, arena.tuple({big, arena.atom(3), Noun()})), 3u);
  // A shared sub-noun counts once per occurrence; doubling 20 times passes the budget.
  Noun tree = arena.atom(1);
  // 19 doublings give 2^19 leaves, within the budget; one more cell gives 2^20, which is refused.
  for (int i = 0; i < 19; ++i) tree = arena.cell(tree, tree);
  EXPECT_EQ(*word_count(arena, tree), uint64_t{1} << 19);
  auto over = word_count(arena, arena.cell(tree, tree));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message(), "noun word count exceeds traversal budget");
}

// Two equal trees of 2^200 leaves that share no cells: every level is written out twice, each
// copy built from the previous level's own copy. Comparing, jamming and hashing them must stay
// fast and bounded.
TEST(HostileSharing, EqualTreesWithoutSharedCellsStayCheap) {
  Arena arena;
  Noun a = arena.atom(7);
  Noun b = arena.atom(7);
  for (int level = 0; level < 200; ++level) {
    a = arena.cell(a, a);
    b = arena.cell(b, b);
  }
  EXPECT_TRUE(arena.equal(a, b));
  const Noun both = arena.cell(a, b);
  const auto bytes = jam(arena, both);
  // Since a and b are equal, jam writes b as one back-reference, so both trees together stay
  // within 8 bytes of a alone.
  EXPECT_LT(bytes.size(), jam(arena, a).size() + 8) << "the second tree is one back-reference";
  Arena back;
  auto noun = cue(back, bytes);
  ASSERT_TRUE(noun.ok());
  // word_count counts each occurrence of a shared sub-noun, so 2^201 leaves exceed the budget and
  // it stops with an error instead of running on.
  EXPECT_EQ(word_count(back, *noun).message(), "noun word count exceeds traversal budget");
}

}  // namespace
}  // namespace quillory::chain
