/*
 * Reads note records and the data in them from JSON and writes locks and spend conditions back to
 * JSON. Number fields must be based atoms, hashes are base58 and note-data keys are short cords.
 * Each note-data value is read by key: lock data is checked against its stated root, a bridge
 * address is turned into base-p digits, and any other key holds a base64 jam. `bridge_value` and
 * `bridge_address` convert between a 20-byte address and its three-digit form.
 */
#include "quillory/chain/note_json.hpp"

#include <string>

#include "quillory/chain/base64.hpp"
#include "quillory/chain/codec.hpp"
#include "quillory/chain/digest.hpp"
#include "quillory/chain/goldilocks.hpp"
#include "quillory/chain/hashing.hpp"
#include "quillory/chain/jam.hpp"
#include "quillory/chain/u128.hpp"

namespace quillory::chain {
namespace {

using nlohmann::json;

constexpr uint64_t kBaseTag = 0x65736162;  // %base

// The JSON type name, used in error texts.
std::string found(const json& j) { return j.type_name(); }

Result<Digest> hash_from_json(const json& j) {
  if (!j.is_string()) return fail("hash must be a base58 string");
  return from_b58(j.get<std::string>());
}

// A non-negative integer given as a JSON number or a decimal string.
std::optional<uint64_t> unsigned_value(const json& j) {
  // A decimal string is summed in 128 bits, so a 20-digit text above the 64-bit maximum, such as
  // 18446744073709551616, is refused instead of wrapping. Negative numbers, floats, empty strings
  // and non-digits give nullopt.
  if (j.is_number_unsigned()) return j.get<uint64_t>();
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    if (v >= 0) return static_cast<uint64_t>(v);
    return std::nullopt;
  }
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if (s.empty() || s.size() > 20) return std::nullopt;
  u128 value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > ~uint64_t{0}) return std::nullopt;
  return static_cast<uint64_t>(value);
}

Result<uint64_t> based_field(const json& object, const char* key) {
  // Fails when the key is missing, when it is not a non-negative integer, or when the value is not
  // based.
  if (!object.contains(key)) return fail(std::string(key) + " is missing");
  const auto value = unsigned_value(object[key]);
  if (!value) return fail(std::string(key) + " must be a non-negative integer");
  if (!gl::based(*value)) return fail("noun contains an unbased atom");
  return *value;
}

// An absent bound is written as JSON null.
json bound_json(const std::optional<uint64_t>& b) { return b ? json(*b) : json(nullptr); }

json range_json(const TimelockRange& r) {
  return {{"min", bound_json(r.min)}, {"max", bound_json(r.max)}};
}

Result<TimelockRange> range_from_json(const json& j) {
  if (!j.is_object()) return fail("timelock bound must be a non-negative integer");
  TimelockRange range;
  std::optional<uint64_t>* bounds[] = {&range.min, &range.max};
  const char* keys[] = {"min", "max"};
  for (int i = 0; i < 2; ++i) {
    // A missing or null bound stays empty.
    if (!j.contains(keys[i]) || j[keys[i]].is_null()) continue;
    const auto v = unsigned_value(j[keys[i]]);
    // Bounds must be JSON numbers: a decimal string that `unsigned_value` would accept is still
    // refused here.
    if (!v || !j[keys[i]].is_number()) return fail("timelock bound must be a non-negative integer");
    if (!gl::based(*v)) return fail("noun contains an unbased atom");
    *bounds[i] = *v;
  }
  return range;
}

Result<ZTree<Digest>> hashes_from_json(Arena& arena, const json& j) {
  if (!j.is_array()) return fail("hash must be a base58 string");
  std::vector<Digest> digests;
  for (const auto& item : j) {
    auto d = hash_from_json(item);
    if (!d) return d.error();
    digests.push_back(*d);
  }
  // The digest set is built in the caller's arena from the listed digests.
  return make_digest_set(arena, std::move(digests));
}

json hashes_json(const ZTree<Digest>& set) {
  json out = json::array();
  // Items are written in the tap order of the set's shape.
  for (int i : tap_order(set.shape)) out.push_back(to_b58(set.items[i]));
  return out;
}

Result<LockPrimitive> primitive_from_json(Arena& arena, const json& j) {
  // The object must hold exactly one key, the primitive's tag.
  if (!j.is_object() || j.size() != 1) return fail("lock primitive requires one tag");
  // Through the iterator, not a structured binding of items(): that form throws in the
  // WebAssembly build.
  const auto only = j.begin();
  const std::string& tag = only.key();
  const json& body = only.value();
  LockPrimitive p;
  if (tag == "pkh") {
    p.kind = PrimitiveKind::kPkh;
    if (!body.is_object() || !body.contains("m")) return fail("pkh.m is missing");
    if (!body.contains("h")) return fail("pkh.h is missing");
    const auto m = unsigned_value(body["m"]);
    auto hashes = hashes_from_json(arena, body["h"]);
    if (!hashes) return hashes.error();
    // The threshold must be from 1 up to the number of hashes in the set that was built.
    if (!m || *m == 0 || *m > hashes->size()) return fail("invalid PKH threshold");
    p.m = *m;
    p.hashes = std::move(*hashes);
  } else if (tag == "tim") {
    p.kind = PrimitiveKind::kTim;
    if (!body.is_object()) return fail("timelock bound must be a non-negative integer");
    // A missing range defaults to an empty object, giving both bounds empty.
    auto rel = range_from_json(body.value("relative", json::object()));
    if (!rel) return rel.error();
    auto abs = range_from_json(body.value("absolute", json::object()));
    if (!abs) return abs.error();
    p.relative = *rel;
    p.absolute = *abs;
  } else if (tag == "hax") {
    p.kind = PrimitiveKind::kHax;
    // For hax, the body itself is the hash array.
    auto hashes = hashes_from_json(arena, body);
    if (!hashes) return hashes.error();
    p.hashes = std::move(*hashes);
  } else if (tag == "brn") {
    // The burn body is not read.
    p.kind = PrimitiveKind::kBrn;
  } else {
    return fail("invalid lock primitive tag");
  }
  return p;
}

bool json_b58_matches(const json& value, const Digest& digest) {
  // Compares the JSON text with the digest's base58 form; a non-string never matches.
  return value.is_string() && value.get<std::string>() == to_b58(digest);
}

// "bridge": a 20-byte address as hex, with or without 0x.
Result<Noun> bridge_from_json(Arena& arena, const json& j) {
  // A non-string value becomes empty text and fails the length check below.
  std::string hex = j.is_string() ? j.get<std::string>() : "";
  if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex = hex.substr(2);
  if (hex.size() != 40 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return fail("bridge note data must be a 20-byte EVM address");
  }
  std::array<uint8_t, 20> address{};
  for (std::size_t i = 0; i < 20; ++i) {
    // Hex pairs are taken in text order, so the first pair becomes address[0].
    address[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  return bridge_value(arena, address);
}

Result<Noun> opaque_from_json(Arena& arena, const json& j) {
  if (!j.is_string()) return fail("opaque note data requires a base64 JAM string");
  auto bytes = base64_decode(j.get<std::string>());
  if (!bytes) return fail("invalid note-data base64");
  // The jam is decoded into the caller's arena, so the noun stays valid after this returns.
  auto noun = cue(arena, *bytes);
  if (!noun) return fail("failed to cue jammed noun: " + noun.message());
  return *noun;
}

}  // namespace

json condition_to_json(const SpendCondition& condition) {
  json out = json::array();
  for (const auto& p : condition) {
    switch (p.kind) {
      case PrimitiveKind::kPkh:
        out.push_back({{"pkh", {{"m", p.m}, {"h", hashes_json(p.hashes)}}}});
        break;
      case PrimitiveKind::kTim:
        out.push_back(
            {{"tim",
              {{"relative", range_json(p.relative)}, {"absolute", range_json(p.absolute)}}}});
        break;
      case PrimitiveKind::kHax:
        out.push_back({{"hax", hashes_json(p.hashes)}});
        break;
      case PrimitiveKind::kBrn:
        // Burn is written with a null body, which `primitive_from_json` ignores on reading.
        out.push_back({{"brn", nullptr}});
        break;
    }
  }
  return out;
}

Result<SpendCondition> condition_from_json(Arena& arena, const json& j) {
  // An empty array, or a value that is not an array, is refused.
  if (!j.is_array() || j.empty()) return fail("lock condition must not be empty");
  SpendCondition condition;
  for (const auto& item : j) {
    auto p = primitive_from_json(arena, item);
    if (!p) return p.error();
    condition.push_back(std::move(*p));
  }
  return condition;
}

json lock_to_json(const Lock& lock) {
  // The written root lets `lock_from_json` check the conditions on reading.
  json out = {{"version", 0}, {"lockRoot", to_b58(lock_root(lock))}};
  if (lock.conditions.size() == 1) {
    out["data"] = condition_to_json(lock.conditions[0]);
  } else {
    json branches = json::array();
    for (const auto& c : lock.conditions) branches.push_back(condition_to_json(c));
    out["branches"] = std::move(branches);
  }
  return out;
}

Result<Lock> lock_from_json(Arena& arena, const json& j) {
  if (!j.is_object()) return fail("lock data must be an object");
  // A missing version counts as 0, the only one accepted.
  const auto version = unsigned_value(j.value("version", json(0)));
  if (!version || *version != 0) return fail("unsupported lock-data version");
  std::vector<SpendCondition> conditions;
  // When "branches" is present, "data" is ignored.
  if (j.contains("branches")) {
    if (!j["branches"].is_array()) return fail("lock branches must be an array");
    for (const auto& branch : j["branches"]) {
      auto c = condition_from_json(arena, branch);
      if (!c) return c.error();
      conditions.push_back(std::move(*c));
    }
  } else {
    auto c = condition_from_json(arena, j.value("data", json()));
    if (!c) return c.error();
    conditions.push_back(std::move(*c));
  }
  auto lock = make_lock(std::move(conditions));
  if (!lock) return lock.error();
  // The root is recomputed from the parsed conditions and must match the stated "lockRoot" text.
  if (!json_b58_matches(j.value("lockRoot", json()), lock_root(*lock))) {
    return fail("lock data does not match its root");
  }
  return lock;
}

Noun bridge_value(Arena& arena, const std::array<uint8_t, 20>& evm_address) {
  // The big-endian address as three 64-bit words, then its base-p digits.
  std::array<uint64_t, 3> words{};
  // Byte 19 lands in the low 8 bits of words[0] and byte 0 in bits 32–39 of words[2], so words[0]
  // is least significant.
  for (std::size_t i = 0; i < 20; ++i) {
    const std::size_t bit = 8 * (19 - i);
    words[bit / 64] |= uint64_t{evm_address[i]} << (bit % 64);
  }
  std::array<uint64_t, 3> digits{};
  // Each pass divides the whole 192-bit value by p in place, from the top word down, and keeps the
  // remainder. The three passes give d0, d1 and d2, least significant first.
  for (auto& digit : digits) {
    u128 rem = 0;
    for (std::size_t i = words.size(); i-- > 0;) {
      const u128 cur = (rem << 64) | words[i];
      words[i] = static_cast<uint64_t>(cur / gl::kP);
      rem = cur % gl::kP;
    }
    digit = static_cast<uint64_t>(rem);
  }
  return arena.tuple({Noun(), arena.atom(kBaseTag), arena.atom(digits[0]), arena.atom(digits[1]),
                      arena.atom(digits[2])});
}

std::optional<std::array<uint8_t, 20>> bridge_address(const Arena& arena, Noun value) {
  // [0 %base d0 d1 d2]: the digits, least significant first, each below p.
  std::array<uint64_t, 3> digits{};
  Noun rest = value;
  // The noun must open with the two tag atoms, 0 then the base tag, each as a cell head.
  for (const uint64_t tag : {uint64_t{0}, kBaseTag}) {
    if (!rest.is_cell() || arena.as_u64(arena.head(rest)) != tag) return std::nullopt;
    rest = arena.tail(rest);
  }
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // d0 and d1 are heads along the spine, while d2 is the final tail itself.
    const Noun digit = i + 1 < digits.size() ? (rest.is_cell() ? arena.head(rest) : Noun()) : rest;
    if (i + 1 < digits.size() && !rest.is_cell()) return std::nullopt;
    const auto d = arena.as_u64(digit);
    if (!d || *d >= gl::kP) return std::nullopt;
    digits[i] = *d;
    if (i + 1 < digits.size()) rest = arena.tail(rest);
  }
  // d0 + d1 p + d2 p^2 as three 64-bit words; the address is its low 160 bits.
  std::array<uint64_t, 3> words{};
  // Horner's rule from d2 down: words = words * p + digit each round. A carry out of the top word
  // means the value does not fit in 192 bits.
  for (std::size_t k = digits.size(); k-- > 0;) {
    u128 carry = digits[k];
    for (auto& word : words) {
      const u128 cur = static_cast<u128>(word) * gl::kP + carry;
      word = static_cast<uint64_t>(cur);
      carry = cur >> 64;
    }
    if (carry != 0) return std::nullopt;
  }
  // Anything at or above 2^160 is not an address.
  if (words[2] >> 32 != 0) return std::nullopt;
  std::array<uint8_t, 20> address{};
  for (std::size_t i = 0; i < 20; ++i) {
    const std::size_t bit = 8 * (19 - i);
    // Undoes the packing in `bridge_value`, most significant byte first.
    address[i] = static_cast<uint8_t>(words[bit / 64] >> (bit % 64));
  }
  return address;
}

std::string evm_address_hex(const std::array<uint8_t, 20>& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "0x";
  // Lower-case hex with a 0x prefix, 42 characters in all.
  for (const uint8_t b : address) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

Result<NoteRecord> note_record_from_json(Arena& arena, const json& j) {
  if (!j.is_object()) return fail("expected each note to be an object, found " + found(j));
  NoteRecord record;
  const auto version = unsigned_value(j.value("version", json()));
  // "version" must be present and be 0 or 1.
  if (!version || *version > 1) return fail("unsupported note version");
  record.version = *version;
  auto page = based_field(j, "originPage");
  if (!page) return page.error();
  auto first = hash_from_json(j.value("firstName", json()));
  if (!first) return first.error();
  auto last = hash_from_json(j.value("lastName", json()));
  if (!last) return last.error();
  auto assets = based_field(j, "assets");
  if (!assets) return assets.error();
  record.note.origin_page = *page;
  record.note.name = {*first, *last};
  record.note.assets = *assets;
  // A missing "isCoinbase" counts as false.
  record.is_coinbase = j.value("isCoinbase", false);
  // A present "spentOn" that is not a non-negative integer leaves `spent_on` empty instead of
  // failing the note.
  if (j.contains("spentOn") && !j["spentOn"].is_null())
    record.spent_on = unsigned_value(j["spentOn"]);

  const json data = j.value("noteData", json::object());
  if (!data.is_object()) return fail("noteData must be an object, found " + found(data));
  std::vector<NoteDataEntry> entries;
  for (const auto& [key, value] : data.items()) {
    if (key.empty()) return fail("empty note-data key");
    // Keys are read as cords of at most eight bytes, so each fits the 64-bit value that is
    // dereferenced next.
    if (key.size() > 8) return fail("note-data key is not based");
    const uint64_t key_atom = *arena.as_u64(arena.cord(key));
    if (!gl::based(key_atom)) return fail("note-data key is not based");
    Noun noun;
    if (key_atom == kNoteDataLockKey) {
      auto lock = lock_from_json(arena, value);
      if (!lock) return lock.error();
      // The lock is kept on the record only when its root yields the note's first name; otherwise
      // the record is flagged unverified. The lock data is stored in the note data either way.
      if (first_name(lock_root(*lock)) == *first) {
        record.lock = *lock;
      } else {
        record.lock_unverified = true;
      }
      noun = encode_lock_data(arena, *lock);
    } else if (key_atom == kNoteDataBridgeKey) {
      auto bridge = bridge_from_json(arena, value);
      if (!bridge) return bridge.error();
      noun = *bridge;
    } else {
      auto opaque = opaque_from_json(arena, value);
      if (!opaque) return opaque.error();
      noun = *opaque;
    }
    entries.push_back({key_atom, noun});
  }
  // Entries are combined into the note's data tree, which can still refuse the set.
  auto note_data = make_note_data(arena, std::move(entries));
  if (!note_data) return note_data.error();
  record.note.note_data = std::move(*note_data);
  return record;
}

Result<std::vector<NoteRecord>> note_records_from_json(Arena& arena, const json& j) {
  // Notes are read in order, and the first note that fails ends the whole read with its error.
  if (!j.is_array()) return fail("expected an array of notes, found " + found(j));
  std::vector<NoteRecord> records;
  for (const auto& item : j) {
    auto record = note_record_from_json(arena, item);
    if (!record) return record.error();
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace quillory::chain
