/*
 * Turns stored note rows into the JSON shapes that the RPC and developer endpoints return. Each
 * function cues the row's jammed note into a local Arena and decodes it as a version-1 note. If
 * either step fails, the note-data or lock fields are left out and the rest of the record is still
 * returned. note_record carries every note-data entry, while history_note keeps only a single-key
 * lock that matches the note's first name.
 */
#include "quillory/devnet/note_records.hpp"

#include <array>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/note_json.hpp"

namespace quillory::devnet {

using nlohmann::json;

namespace {

// A note-data key is a text atom below p, so at most eight bytes, least significant first.
std::string key_text(uint64_t key) {
  std::string text;
  for (; key != 0; key >>= 8) text += static_cast<char>(key & 0xff);
  return text;
}

// Each entry is keyed by its key read as text. Lock and bridge entries are written in readable
// form when they decode; any other entry, or one that fails to decode, falls back to base64 of its
// jammed value.
json note_data_json(chain::Arena& arena, const chain::NoteData& data) {
  json out = json::object();
  for (const auto& entry : data.items) {
    const std::string key = key_text(entry.key);
    if (entry.key == chain::kNoteDataLockKey) {
      if (auto lock = chain::decode_lock_data(arena, entry.value)) {
        out[key] = chain::lock_to_json(*lock);
        continue;
      }
    }
    if (entry.key == chain::kNoteDataBridgeKey) {
      if (auto to = chain::bridge_address(arena, entry.value)) {
        out[key] = chain::evm_address_hex(*to);
        continue;
      }
    }
    out[key] = chain::base64_encode(chain::jam(arena, entry.value));
  }
  return out;
}

}  // namespace

// spentOn is null when the row has no spent height.
json note_record(const NoteRow& row) {
  chain::Arena arena;
  json data = json::object();
  if (auto noun = chain::cue(arena, row.note_jam)) {
    if (auto note = chain::decode_note_v1(arena, *noun))
      data = note_data_json(arena, note->note_data);
  }
  return {{"version", 1},
          {"originPage", row.origin_page},
          {"firstName", chain::to_b58(row.name.first)},
          {"lastName", chain::to_b58(row.name.last)},
          {"noteData", data},
          {"assets", row.assets},
          {"isCoinbase", row.is_coinbase},
          {"spentOn", row.spent_height ? json(*row.spent_height) : json(nullptr)}};
}

json history_note(const NoteRow& row) {
  json out = {
      {"name",
       {{"firstName", chain::to_b58(row.name.first)}, {"lastName", chain::to_b58(row.name.last)}}},
      {"assets", row.assets},
      {"isCoinbase", row.is_coinbase},
      {"originPage", row.origin_page}};
  chain::Arena arena;
  auto noun = chain::cue(arena, row.note_jam);
  if (!noun) return out;
  auto note = chain::decode_note_v1(arena, *noun);
  if (!note) return out;
  for (const auto& entry : note->note_data.items) {
    if (entry.key != chain::kNoteDataLockKey) continue;
    auto lock = chain::decode_lock_data(arena, entry.value);
    // Only a lock whose root gives this note's first name counts, and only with one condition
    // holding one primitive: pkh, m of 1 and a single hash. Any other lock leaves the "lock" field
    // out.
    if (!lock || chain::first_name(chain::lock_root(*lock)) != row.name.first) continue;
    if (lock->conditions.size() != 1 || lock->conditions[0].size() != 1) continue;
    const auto& p = lock->conditions[0][0];
    if (p.kind != chain::PrimitiveKind::kPkh || p.m != 1 || p.hashes.size() != 1) continue;
    out["lock"] = {{"pubkeys", json::array({chain::to_b58(p.hashes.items[0])})}};
  }
  return out;
}

}  // namespace quillory::devnet
