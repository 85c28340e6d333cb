/*
 * Tests that named_outputs turns the seeds of a decoded v1 raw transaction fixture into output
 * notes. The first name of each note comes from its lock root, and the last name comes from the
 * group's source digest.
 */
#include "quillory/chain/outputs.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::chain {
namespace {

// Packs text into an atom with its first character in the lowest byte, so "ab" gives 0x6261;
// note-data keys are compared in this form.
uint64_t text_atom(std::string_view text) {
  uint64_t atom = 0;
  for (std::size_t i = text.size(); i-- > 0;) atom = (atom << 8) | static_cast<uint8_t>(text[i]);
  return atom;
}

TEST(NamedOutputs, TheFixturesOneSeedBecomesOneNoteNamedByItsLockAndSeeds) {
  Arena arena;
  const auto bytes = testing::read_fixture("v1/raw-tx.jam");
  auto noun = cue(arena, bytes);
  ASSERT_TRUE(noun);
  auto tx = decode_raw_tx_v1(arena, *noun);
  ASSERT_TRUE(tx);
  const auto outputs = named_outputs(arena, tx->spends);
  ASSERT_EQ(outputs.size(), 1U);
  const auto& out = outputs[0];
  EXPECT_EQ(to_b58(out.merged.lock_root),
            "7VWx4aEJHKRHcggzpd1Jygp3juZXX35sEurbrYkWweLfQ69LYp5eNyp");
  EXPECT_EQ(out.merged.gift, 498976U);
  EXPECT_EQ(out.name.first, first_name(out.merged.lock_root));
  // The seed carries no output source, so its group's digest is the spend's seeds digest.
  const auto& seeds = std::get<SpendV1>(tx->spends.items[0].spend).seeds;
  EXPECT_EQ(out.source, seeds_digest(arena, seeds));
  EXPECT_EQ(out.name.last, last_name({out.source, false}));
  // The boolean in the source changes the last name, so the name here is tied to the false flag.
  EXPECT_NE(out.name.last, last_name({out.source, true}));
  ASSERT_EQ(out.merged.note_data.size(), 2U);
  EXPECT_EQ(out.merged.note_data[0].key, text_atom("chan"));
  EXPECT_EQ(out.merged.note_data[1].key, text_atom("recp"));
}

TEST(NamedOutputs, AnOutputSourceOnTheSeedDoesNotChangeTheName) {
  Arena arena;
  const auto bytes = testing::read_fixture("v1/raw-tx.jam");
  auto tx = decode_raw_tx_v1(arena, *cue(arena, bytes));
  ASSERT_TRUE(tx);
  const auto plain = named_outputs(arena, tx->spends);
  auto& spend = std::get<SpendV1>(tx->spends.items[0].spend);
  // Points the seed's output source at a different digest with the flag set; the name must come
  // out the same.
  spend.seeds.items[0].output_source = Source{plain[0].name.first, true};
  const auto sourced = named_outputs(arena, tx->spends);
  ASSERT_EQ(sourced.size(), 1U);
  EXPECT_EQ(sourced[0].name, plain[0].name);
}

}  // namespace
}  // namespace quillory::chain
