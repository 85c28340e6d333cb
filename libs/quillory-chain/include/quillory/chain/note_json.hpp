#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "quillory/chain/noun.hpp"
#include "quillory/chain/types.hpp"
#include "quillory/result.hpp"

// The provider's JSON forms of locks and notes.
namespace quillory::chain {

// A spend condition as an array of primitive objects: {"pkh": {"m", "h"}}, {"tim": {"relative":
// {"min", "max"}, "absolute": {...}}}, {"hax": [...]}, {"brn": null}.
nlohmann::json condition_to_json(const SpendCondition& condition);
Result<SpendCondition> condition_from_json(Arena& arena, const nlohmann::json& json);

// A lock: {"version": 0, "lockRoot", and "data" (one condition) or "branches"}. Reading checks
// that the lock hashes to "lockRoot" ("lock data does not match its root").
nlohmann::json lock_to_json(const Lock& lock);
Result<Lock> lock_from_json(Arena& arena, const nlohmann::json& json);

// A note as the provider lists it. The "lock" entry is trusted only when its root gives the
// note's first name; otherwise it is left out and `lock_unverified` is set.
struct NoteRecord {
  uint64_t version = 1;  // 1, or 0 for a legacy note (shown, never spent)
  NoteV1 note;
  bool is_coinbase = false;
  std::optional<uint64_t> spent_on;
  std::optional<Lock> lock;
  bool lock_unverified = false;
};
Result<NoteRecord> note_record_from_json(Arena& arena, const nlohmann::json& json);
Result<std::vector<NoteRecord>> note_records_from_json(Arena& arena, const nlohmann::json& json);

// The "bridge" note-data value for a 20-byte destination: [0 %base a0 a1 a2], the address in
// base p, least significant digit first.
Noun bridge_value(Arena& arena, const std::array<uint8_t, 20>& evm_address);
// The destination of a "bridge" value, or none when the value is not one.
std::optional<std::array<uint8_t, 20>> bridge_address(const Arena& arena, Noun value);
inline constexpr uint64_t kNoteDataBridgeKey = 0x656764697262;  // "bridge"
// "0x" and 40 lower-case hex digits.
std::string evm_address_hex(const std::array<uint8_t, 20>& address);

}  // namespace quillory::chain
