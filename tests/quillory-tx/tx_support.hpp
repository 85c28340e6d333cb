#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "quillory/chain/digest.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/note_json.hpp"
#include "quillory/devnet/testkit.hpp"

// Notes in the provider's record form, made from the devnet's test keys and locks.
namespace quillory::tx::test {

using devnet::testkit::Key;
using devnet::testkit::test_key;

inline constexpr uint64_t kNock = 65536;

// A note of `assets` under `lock`; its note data names the lock when `with_lock_data`.
inline nlohmann::json note_json(const chain::Lock& lock, uint64_t assets, uint64_t salt,
                                bool with_lock_data = false, uint64_t origin_page = 0,
                                uint64_t version = 1) {
  const auto note = devnet::testkit::note_under(lock, assets, origin_page, salt);
  nlohmann::json data = nlohmann::json::object();
  if (with_lock_data) data["lock"] = chain::lock_to_json(lock);
  return {{"version", version},
          {"originPage", origin_page},
          {"firstName", chain::to_b58(note.name.first)},
          {"lastName", chain::to_b58(note.name.last)},
          {"noteData", data},
          {"assets", assets},
          {"isCoinbase", false},
          {"spentOn", nullptr}};
}

// Notes of the given sizes under `owner`'s single-key lock, salts from `salt` up.
inline nlohmann::json wallet_notes(const Key& owner, const std::vector<uint64_t>& sizes,
                                   uint64_t salt = 1) {
  nlohmann::json notes = nlohmann::json::array();
  const auto lock = devnet::testkit::pkh_lock(1, std::span(&owner, 1));
  for (const auto size : sizes) notes.push_back(note_json(lock, size, salt++));
  return notes;
}

// A provider record in the composer's note form.
inline nlohmann::json compose_note(const nlohmann::json& record) {
  return {{"name_first", record["firstName"]},   {"name_last", record["lastName"]},
          {"origin_page", record["originPage"]}, {"assets", record["assets"]},
          {"version", record["version"]},        {"note_data", record["noteData"]}};
}

inline nlohmann::json compose_notes(const nlohmann::json& records) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& r : records) out.push_back(compose_note(r));
  return out;
}

}  // namespace quillory::tx::test
