/*
 * Parses and validates JSON payloads for notes and recipients, and builds a fee-preview key
 * string. Each note passes through normalise_note, which fixes the version to an unsigned number,
 * defaults noteData to an object and turns whole-valued floats into integers. Only then does the
 * chain decoder build records in the arena. Amounts are limited to 2^53 − 1, the largest bound
 * below which every integer is exact as a double. remove_reserved_notes drops notes whose
 * first/last name text is reserved, and fee_preview_key serialises a request in a fixed key order.
 */
#include "quillory/tx/notes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quillory::tx {

using json = nlohmann::json;

namespace {

constexpr uint64_t kMaxSafeInteger = (uint64_t{1} << 53) - 1;

// True only for a non-negative whole value no larger than kMaxSafeInteger, whether it is stored as
// unsigned or as float; strings, booleans and null (a missing field) are rejected.
bool safe_unsigned(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= kMaxSafeInteger;
  if (value.is_number_integer()) return false;  // negative
  // A float passes only when it is whole: 12.0 casts to 12 and back to 12.0, so the values are
  // equal, while 12.5 becomes 12 and fails. The range test runs first, so the cast is always in
  // range.
  if (value.is_number_float()) {
    const double d = value.get<double>();
    return d >= 0 && d <= static_cast<double>(kMaxSafeInteger) &&
           d == static_cast<double>(static_cast<uint64_t>(d));
  }
  return false;
}

// Turns a float that safe_unsigned accepted into an unsigned JSON number, e.g. 7.0 becomes 7; any
// other value is returned as given.
json as_integer(const json& value) {
  if (value.is_number_float()) return static_cast<uint64_t>(value.get<double>());
  return value;
}

// The checks run in a fixed order, and the first failure names the note by position, e.g. "#2" for
// the third note. A version string of one to three digits, such as "1", becomes the number 1.
Result<json> normalise_note(json note, std::size_t index) {
  const std::string which = "#" + std::to_string(index);
  if (!note.is_object()) return fail("failed to normalize version for note " + which);
  json version = note.value("version", json());
  if (version.is_string()) {
    const auto text = version.get<std::string>();
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
      return fail("failed to normalize version for note " + which);
    version = std::stoull(text);
  }
  // Negative, float, boolean and null versions fail here, as do strings rejected above.
  if (!version.is_number_unsigned()) return fail("failed to normalize version for note " + which);
  note["version"] = version;
  // A missing or null noteData becomes an empty object; any other non-object value fails on the
  // next line.
  if (!note.contains("noteData") || note["noteData"].is_null()) note["noteData"] = json::object();
  if (!note["noteData"].is_object()) return fail("failed to normalize noteData for note " + which);
  // value() yields null for a missing field, which safe_unsigned rejects, so both assets and
  // originPage are required.
  if (!safe_unsigned(note.value("assets", json())))
    return fail("note assets must be a non-negative safe integer");
  if (!safe_unsigned(note.value("originPage", json())))
    return fail("note originPage must be non-negative");
  note["assets"] = as_integer(note["assets"]);
  note["originPage"] = as_integer(note["originPage"]);
  // The version is tested for 1 only after the other fields, so a version-2 note with bad assets
  // reports the assets error first.
  if (version.get<uint64_t>() != 1) return fail("only v1 notes are supported");
  return note;
}

// Returns "first/last" only when both fields are strings, otherwise an empty string.
std::string name_of(const json& note) {
  if (!note.is_object()) return {};
  const auto first = note.value("firstName", json());
  const auto last = note.value("lastName", json());
  if (!first.is_string() || !last.is_string()) return {};
  return first.get<std::string>() + "/" + last.get<std::string>();
}

}  // namespace

// A parse failure is reported with the parser's message, and an empty array is refused. The first
// note that fails normalising rejects the whole payload.
Result<std::vector<chain::NoteRecord>> parse_notes(chain::Arena& arena,
                                                   std::string_view notes_json) {
  json notes;
  try {
    notes = json::parse(notes_json);
  } catch (const json::parse_error& e) {
    return fail(std::string("failed to parse notes payload: ") + e.what());
  }
  if (!notes.is_array()) return fail("failed to parse notes payload: expected an array");
  if (notes.empty()) return fail("no notes provided");
  json normalised = json::array();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    auto note = normalise_note(notes[i], i);
    if (!note) return note.error();
    normalised.push_back(std::move(*note));
  }
  // Decoding sees only normalised notes; its errors are prefixed so that they read differently
  // from the validation errors above.
  auto records = chain::note_records_from_json(arena, normalised);
  if (!records) return fail("failed to deserialize notes: " + records.message());
  return records;
}

Status check_recipients(const std::vector<Recipient>& recipients) {
  if (recipients.empty()) return fail("no recipients provided");
  for (const auto& r : recipients) {
    // Zero and any gift above 2^53 − 1 are rejected, e.g. 9007199254740992 fails.
    if (r.gift == 0 || r.gift > kMaxSafeInteger)
      return fail("recipient gift must be a positive safe integer");
  }
  return {};
}

Result<std::vector<Recipient>> parse_recipients(std::string_view recipients_json) {
  // Parsing with exceptions disabled turns bad JSON into a discarded value, which is not an array
  // and so fails the next check.
  const json list = json::parse(recipients_json, nullptr, false);
  if (!list.is_array()) return fail("failed to deserialize recipients: expected an array");
  std::vector<Recipient> out;
  for (const auto& item : list) {
    if (!item.is_object() || !item.value("address", json()).is_string())
      return fail("failed to deserialize recipients: each needs an address");
    const json gift = item.value("gift", json());
    // Gifts such as 3.0 pass and are stored as 3; 0, 0.0, -1, 2.5 and strings fail.
    if (!safe_unsigned(gift) || as_integer(gift).get<uint64_t>() == 0)
      return fail("recipient gift must be a positive safe integer");
    out.push_back({item["address"].get<std::string>(), as_integer(gift).get<uint64_t>()});
  }
  // Besides repeating the gift test, this rejects an empty list, which the loop lets through.
  if (auto status = check_recipients(out); !status) return status.error();
  return out;
}

Result<std::string> remove_reserved_notes(std::string_view notes_json,
                                          const std::vector<std::string>& reserved) {
  // Notes are kept exactly as parsed, non-objects included, unless their name text appears in
  // reserved.
  const json notes = json::parse(notes_json, nullptr, false);
  if (!notes.is_array()) return fail("failed to parse notes payload: expected an array");
  json kept = json::array();
  for (const auto& note : notes) {
    if (std::find(reserved.begin(), reserved.end(), name_of(note)) == reserved.end())
      kept.push_back(note);
  }
  return kept.dump();
}

Result<std::string> fee_preview_key(const std::vector<Recipient>& recipients, bool private_outputs,
                                    std::string_view wallet_id, std::string_view notes_json,
                                    std::vector<std::string> reserved) {
  // ordered_json keeps the notes' keys in their given order, so identical payload text always
  // dumps identically; text that is not JSON fails here.
  const auto notes = nlohmann::ordered_json::parse(notes_json, nullptr, false);
  if (notes.is_discarded()) return fail("failed to parse notes payload: not JSON");
  // reserved is a by-value copy, so sorting it makes the key independent of the caller's order;
  // recipient order is kept as given.
  std::sort(reserved.begin(), reserved.end());
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& r : recipients) list.push_back({{"address", r.address}, {"gift", r.gift}});
  // Keys dump in insertion order, so two equal requests give byte-identical strings.
  nlohmann::ordered_json key;
  key["recipients"] = std::move(list);
  key["privateOutputs"] = private_outputs;
  key["walletId"] = wallet_id;
  key["notes"] = notes;
  key["reservedNotesKey"] = reserved;
  return key.dump();
}

}  // namespace quillory::tx
