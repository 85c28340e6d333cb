/*
 * Converts between nouns and a nested JSON form in which an atom is a 0x-prefixed hex string and a
 * cell is a two-element [head, tail] array. Both directions refuse nesting past `kMaxNestedDepth`.
 * Writing also counts every atom and cell against `kMaxNestedNodes`, because a jam's shared parts
 * are written out again at each use.
 */
#include "quillory/chain/nested_noun.hpp"

#include <string>
#include <vector>

namespace quillory::chain {

using nlohmann::json;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<Noun> atom_from_hex(Arena& arena, const std::string& text) {
  // At least one digit must follow the prefix, so "0x" alone is refused.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return fail("an atom must be a 0x-prefixed hexadecimal text");
  }
  // Little-endian bytes, from the last digit backwards.
  std::vector<uint8_t> bytes((text.size() - 1) / 2, 0);
  // "0x123" fills two bytes: '3' sets byte 0 to 0x03, '2' raises it to 0x23, and '1' sets byte 1
  // to 0x01. Leading zero digits are accepted.
  for (std::size_t i = text.size(), nibble = 0; i-- > 2; ++nibble) {
    const int d = hex_digit(text[i]);
    if (d < 0) return fail("an atom must be a 0x-prefixed hexadecimal text");
    bytes[nibble / 2] |= static_cast<uint8_t>(d << (4 * (nibble % 2)));
  }
  return arena.atom_from_bytes(bytes);
}

std::string hex_of_atom(const Arena& arena, Noun atom) {
  static const char* kDigits = "0123456789abcdef";
  const auto bytes = arena.bytes(atom);
  std::string hex;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  // Leading zeros are stripped, with atom 0 written as "0x0", so each atom has one text form that
  // `atom_from_hex` reads back.
  const auto first = hex.find_first_not_of('0');
  return "0x" + (first == std::string::npos ? std::string("0") : hex.substr(first));
}

Result<Noun> build(Arena& arena, const json& nested, std::size_t depth) {
  if (depth > kMaxNestedDepth) return fail("noun nested too deeply");
  if (nested.is_string()) return atom_from_hex(arena, nested.get<std::string>());
  if (!nested.is_array()) return fail("a noun must be an atom text or a pair [head, tail]");
  if (nested.size() != 2) return fail("a cell must be a pair [head, tail]");
  // Head is built before tail, and the first failure ends the build.
  auto head = build(arena, nested[0], depth + 1);
  if (!head) return head.error();
  auto tail = build(arena, nested[1], depth + 1);
  if (!tail) return tail.error();
  return arena.cell(*head, *tail);
}

// A jammed noun shares repeated parts, which the nested form writes out in full: `budget`
// bounds what a small jam could otherwise blow up into.
Result<json> show(const Arena& arena, Noun noun, std::size_t depth, std::size_t& budget) {
  if (depth > kMaxNestedDepth) return fail("noun nested too deeply");
  if (budget == 0) return fail("noun too large to write as nested pairs");
  // The budget is shared by reference across the recursion, so it bounds the whole output, not
  // each branch.
  --budget;
  if (noun.is_atom()) return json(hex_of_atom(arena, noun));
  auto head = show(arena, arena.head(noun), depth + 1, budget);
  if (!head) return head.error();
  auto tail = show(arena, arena.tail(noun), depth + 1, budget);
  if (!tail) return tail.error();
  return json::array({std::move(*head), std::move(*tail)});
}

}  // namespace

Result<Noun> noun_from_nested(Arena& arena, const json& nested) { return build(arena, nested, 0); }

Result<json> nested_from_noun(const Arena& arena, Noun noun) {
  std::size_t budget = kMaxNestedNodes;
  return show(arena, noun, 0, budget);
}

}  // namespace quillory::chain
