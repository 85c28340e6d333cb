/*
 * Tests conversion between JSON records and note structures: locks with their root check, single
 * lock conditions, and whole note records with lock, bridge and opaque note-data entries. It also
 * checks the noun layout of a bridge value. Each refusal is matched by its exact message text.
 */
#include "quillory/chain/note_json.hpp"

#include <gtest/gtest.h>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"

namespace quillory::chain {
namespace {

using nlohmann::json;

const char* kA = "9yPePjfWAdUnzaQKyxcRXKRa5PpUzKKEwtpECBZsUYt9Jd7egSDEWoV";
const char* kB = "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt";

// A lock with one condition, a one-of-one pkh on kA, whose lockRoot matches its data. The note
// built by note_json takes its firstName from this lock.
json single_key_lock() {
  return {{"version", 0},
          {"lockRoot", "DKrgXqE8bXR1uBZ3t4vU13m2KquGCDbnn1PeoPL7dxSHTucGPFDPt53"},
          {"data", json::array({{{"pkh", {{"m", 1}, {"h", json::array({kA})}}}}})}};
}

// A version 1 note record around the given noteData; the other fields stay fixed, with firstName
// matching single_key_lock.
json note_json(json note_data) {
  return {{"version", "1"},
          {"originPage", 24},
          {"firstName", "6ejfvkjpAaoCeXECbp6iMKWJBEyiCeM7NQbbFge9s2ijboN7LvVT5c4"},
          {"lastName", "6Tx9PTkoPPjvirUDZ7uduGKoxQxVHDdfrxgwqeDkqsHtDBr44MspvA3"},
          {"noteData", std::move(note_data)},
          {"assets", "500000"},
          {"isCoinbase", false},
          {"spentOn", nullptr}};
}

TEST(LockJson, RoundTripsAndChecksTheRoot) {
  Arena arena;
  auto lock = lock_from_json(arena, single_key_lock());
  ASSERT_TRUE(lock.ok()) << lock.message();
  // The decoded lock writes back to the identical JSON object.
  EXPECT_EQ(lock_to_json(*lock), single_key_lock());
  json wrong = single_key_lock();
  // Changing only lockRoot makes decoding fail, so the root is recomputed from the data and
  // compared.
  wrong["lockRoot"] = kB;
  EXPECT_EQ(lock_from_json(arena, wrong).message(), "lock data does not match its root");
  json branches = {
      {"version", 0},
      {"lockRoot", "6ezbUN1ozEvZi9TUGVN1pY2TcCJc5KWoCzjj519ihE6LGupvJpnysjo"},
      {"branches", json::array({json::array({{{"pkh", {{"m", 1}, {"h", json::array({kA})}}}}}),
                                json::array({{{"tim",
                                               {{"relative", {{"min", 3}, {"max", 10}}},
                                                {"absolute", {{"min", 20}, {"max", nullptr}}}}}}}),
                                json::array({{{"hax", json::array({kA, kB})}}})})}};
  // In the branches form each branch is its own array of primitive objects; the test expects these
  // three branches to yield four conditions.
  auto four = lock_from_json(arena, branches);
  ASSERT_TRUE(four.ok()) << four.message();
  EXPECT_EQ(four->conditions.size(), 4u);
}

TEST(LockJson, RefusesMalformedPrimitives) {
  struct Case {
    json condition;
    const char* message;
  };
  // Each case is one condition: an array of objects, each with exactly one tag. m must run from 1
  // up to the number of keys in h, so both 2 of one key and 0 are refused. Timelock bounds must
  // not be negative.
  const Case cases[] = {
      {json::array(), "lock condition must not be empty"},
      {json::array({{{"pkh", {{"h", json::array({kA})}}}}}), "pkh.m is missing"},
      {json::array({{{"pkh", {{"m", 1}}}}}), "pkh.h is missing"},
      {json::array({{{"pkh", {{"m", 2}, {"h", json::array({kA})}}}}}), "invalid PKH threshold"},
      {json::array({{{"pkh", {{"m", 0}, {"h", json::array({kA})}}}}}), "invalid PKH threshold"},
      {json::array({{{"pkh", 1}, {"brn", nullptr}}}), "lock primitive requires one tag"},
      {json::array({{{"hax", json::array({12})}}}), "hash must be a base58 string"},
      {json::array({{{"tim", {{"relative", {{"min", -1}}}}}}}),
       "timelock bound must be a non-negative integer"},
      {json::array({{{"xyz", nullptr}}}), "invalid lock primitive tag"},
  };
  for (const auto& c : cases) {
    Arena arena;
    EXPECT_EQ(condition_from_json(arena, c.condition).message(), c.message) << c.condition;
  }
}

TEST(NoteRecord, DecodesLockBridgeAndOpaqueEntries) {
  Arena arena;
  Arena value_arena;
  // The memo is the base64 of the jammed cord v1, built in its own arena so that only its bytes
  // reach the record.
  const auto memo = base64_encode(jam(value_arena, value_arena.cord("v1")));
  // The lock, memo and bridge entries give the three noteData entries counted below.
  auto record = note_record_from_json(
      arena, note_json({{"lock", single_key_lock()},
                        {"memo", memo},
                        {"bridge", "0x00000000000000000000000000000000000000ff"}}));
  ASSERT_TRUE(record.ok()) << record.message();
  EXPECT_EQ(record->version, 1u);
  EXPECT_EQ(record->note.assets, 500000u);
  ASSERT_TRUE(record->lock.has_value()) << "the lock gives the note's first name";
  // The lock's first name equals firstName, so the lock is kept and lock_unverified stays false.
  EXPECT_FALSE(record->lock_unverified);
  EXPECT_EQ(record->note.note_data.size(), 3u);
}

TEST(NoteRecord, KeepsALockThatDoesNotGiveTheFirstNameOut) {
  Arena arena;
  json note = note_json({{"lock", single_key_lock()}});
  // With firstName no longer the lock's, decoding still succeeds but drops the lock and sets
  // lock_unverified.
  note["firstName"] = kB;
  auto record = note_record_from_json(arena, note);
  ASSERT_TRUE(record.ok()) << record.message();
  EXPECT_FALSE(record->lock.has_value());
  EXPECT_TRUE(record->lock_unverified);
}

TEST(NoteRecord, RefusesWithTheExactTexts) {
  struct Case {
    json note;
    std::string message;
  };
  // AAAA is valid base64 for three zero bytes, so that case fails at cue rather than at base64.
  // The ten-character key toolongkey makes an atom wider than 64 bits, too wide to be based.
  const Case cases[] = {
      {json("x"), "expected each note to be an object, found string"},
      {note_json(json::array()), "noteData must be an object, found array"},
      {note_json({{"memo", 5}}), "opaque note data requires a base64 JAM string"},
      {note_json({{"memo", "!!!!"}}), "invalid note-data base64"},
      {note_json({{"memo", "AAAA"}}), "failed to cue jammed noun: UnexpectedEof"},
      {note_json({{"toolongkey", "AAAA"}}), "note-data key is not based"},
  };
  for (const auto& c : cases) {
    Arena arena;
    EXPECT_EQ(note_record_from_json(arena, c.note).message(), c.message) << c.note;
  }
}

TEST(Bridge, ValueIsATupleOfBasePDigits) {
  Arena arena;
  // The address is read big-endian: byte 0 set to 1 contributes 2^152 and byte 19 set to 2 adds 2.
  std::array<uint8_t, 20> address{};
  address[19] = 0x02;
  address[0] = 0x01;  // 2^152 + 2
  const Noun value = bridge_value(arena, address);
  // [0 %base a0 a1 a2] with no terminating 0.
  auto parts = read_list(arena, value);
  EXPECT_FALSE(parts.ok()) << "a tuple, not a list";
  // Past the head atom 0 and the tag atom come the address digits in base p, lowest first. The
  // last, 16777216 = 2^24, is the high digit, since 2^24·p² is near 2^152.
  EXPECT_EQ(arena.head(value), Noun());
  Noun rest = arena.tail(value);
  EXPECT_EQ(*arena.as_u64(arena.head(rest)), 0x65736162u);
  rest = arena.tail(rest);
  EXPECT_EQ(*arena.as_u64(arena.head(rest)), 18374686475376656387ULL);
  rest = arena.tail(rest);
  EXPECT_EQ(*arena.as_u64(arena.head(rest)), 144115188059078655ULL);
  EXPECT_EQ(*arena.as_u64(arena.tail(rest)), 16777216u);
}

}  // namespace
}  // namespace quillory::chain
